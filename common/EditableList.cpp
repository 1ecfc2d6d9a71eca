/*
 * Keeps a window's list box, its add button and an unsaved flag in step. show loads lines as
 * already saved. add and deleteSelected mark the list unsaved and keep the add button in line with
 * kMostEntries. settleUnsavedChanges asks through the shared Dialogs before the list is left.
 */
#include "EditableList.h"

#include "Dialogs.h"

#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>

EditableList::EditableList(QListWidget* list, QPushButton* addButton, Dialogs& dialogs)
    : m_list(list), m_addButton(addButton), m_dialogs(dialogs)
{
}

QStringList EditableList::entries() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

int EditableList::count() const
{
    return m_list->count();
}

int EditableList::selectedRow() const
{
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    // Reads the selection model rather than the current row, which can still point at a row that
    // is no longer selected.
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void EditableList::select(int row)
{
    m_list->setCurrentRow(row);
    // Clearing the selection as well keeps selectedRow at -1 afterwards.
    if (row < 0)
        m_list->clearSelection();
}

void EditableList::show(const QStringList& lines)
{
    m_list->clear();
    m_list->addItems(lines);
    m_unsaved = false;
    limitAdding();
    if (count() > 0)
        select(0);
}

void EditableList::clear()
{
    m_list->clear();
}

void EditableList::add(const QString& entry)
{
    m_list->addItem(entry);
    m_unsaved = true;
    limitAdding();
    selectLast();
}

void EditableList::deleteSelected(const QString& noneSelected)
{
    const int row = selectedRow();
    if (row < 0) {
        m_dialogs.notice(noneSelected, Dialogs::Icon::Information);
    } else {
        delete m_list->takeItem(row);
        m_unsaved = true;
    }
    if (count() < kMostEntries)
        m_addButton->setEnabled(true);
    // With none selected the row is -1, so select(-1) leaves nothing selected. Deleting row 3 of 4
    // leaves a count of 3, so row 2, the new last, is selected.
    if (count() > row)
        select(row);
    else if (count() > 0)
        select(row - 1);
}

void EditableList::limitAdding()
{
    if (count() >= kMostEntries)
        m_addButton->setEnabled(false);
}

bool EditableList::settleUnsavedChanges(const std::function<SaveOutcome()>& save)
{
    if (!m_unsaved)
        return true;
    const Dialogs::Answer answer = m_dialogs.notice(QStringLiteral("文件已改变,是否保存?"), Dialogs::Icon::Information,
                                                    Dialogs::Buttons::YesNoCancel);
    if (answer == Dialogs::Answer::Cancel)
        return false;
    // No leaves without saving. An Empty outcome below also lets the caller go on.
    if (answer != Dialogs::Answer::Yes)
        return true;
    return save() != SaveOutcome::Failed;
}
