#pragma once

#include "EditableList.h"
#include "SecondaryWindow.h"

#include <optional>

class Clock;
class Dialogs;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "特别日期提醒设置": the list of dated reminders in special.ini, shown line for
// line as the file holds them. Every add and delete is saved at once; the
// list takes 12 entries through this window.
class DatedRemindersWindow : public SecondaryWindow {
    Q_OBJECT
public:
    DatedRemindersWindow(const QString& appPath, Dialogs& dialogs, const Clock& clock, QWidget* mainWindow);

    // The list of reminders, the date and text of a new one, and the buttons under them.
    QListWidget* reminderList;
    QLabel* dateCaption;
    QDateEdit* datePicker;
    QLabel* textCaption;
    QLineEdit* reminderEdit;
    QPushButton* saveButton;
    QPushButton* addButton;
    QPushButton* deleteButton;
    QPushButton* exitButton;

    // True after an add or a delete whose save was refused, false once saved.
    bool hasUnsavedChanges() const { return m_list->hasUnsavedChanges(); }

    // What the buttons 保存, 增加, 删除 and 退出 do.
    void SaveReminders();
    void AddReminder();
    void DeleteReminder();
    void Leave();

private:
    // The reminders special.ini holds, and today in the date field.
    void showStoredReminders(const QDate& today);
    EditableList::SaveOutcome writeReminders();

    Dialogs& m_dialogs;
    // Made once reminderList and addButton exist.
    std::optional<EditableList> m_list;
    const QString m_path;
    // False when special.ini is there but could not be read: the list then
    // does not hold the file's reminders, and saving it would wipe them out.
    bool m_fileRead = true;
};
