#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Dialogs;
class QListWidget;
class QPushButton;

// The rules the list windows share over their list box: at most twelve
// entries by adding, deleting the selected entry and selecting a neighbour,
// and the question about changes not yet saved before the list is left.
// The window keeps its own commands, texts and files; this keeps the list's
// state and whether it has been saved.
class EditableList {
public:
    // The most entries adding builds. A longer file still shows whole, with
    // adding disabled until it is shorter.
    static constexpr int kMostEntries = 12;

    enum class SaveOutcome {
        Saved,
        Empty,  // refused because the list is empty: nothing is lost by leaving it
        Failed, // refused or not written: the entries live only in the window
    };

    // `list` and `addButton` belong to the window, which outlives this.
    EditableList(QListWidget* list, QPushButton* addButton, Dialogs& dialogs);

    bool hasUnsavedChanges() const { return m_unsaved; }
    void markSaved() { m_unsaved = false; }

    QStringList entries() const;
    int count() const;
    // The row the learner sees selected, -1 when none is: the current row
    // may have lost its selection.
    int selectedRow() const;
    // Selects `row`; -1 leaves nothing current and nothing selected.
    void select(int row);
    void selectLast() { select(count() - 1); }

    // Shows the lines as read, with nothing unsaved and the first selected.
    void show(const QStringList& lines);
    void clear();
    // Appends an entry, counts it as unsaved and selects it.
    void add(const QString& entry);
    // Deletes the selected entry and selects the one that moved up into its
    // place, or the new last one; with none selected, tells the learner
    // `noneSelected` instead.
    void deleteSelected(const QString& noneSelected);
    // Disables adding once the list holds kMostEntries.
    void limitAdding();

    // Before the list is left: with unsaved changes, asks whether to save
    // them, and saves through `save` on Yes. False when the learner cancelled,
    // or asked to save and the entries could not be kept: the caller then
    // stops and the list stays as it is.
    bool settleUnsavedChanges(const std::function<SaveOutcome()>& save);

private:
    QListWidget* m_list;
    QPushButton* m_addButton;
    Dialogs& m_dialogs;
    bool m_unsaved = false;
};
