#pragma once

#include "SecondaryWindow.h"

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
class SpecialDatesWindow : public SecondaryWindow {
    Q_OBJECT
public:
    SpecialDatesWindow(const QString& appPath, Dialogs& dialogs, const Clock& clock, QWidget* mainWindow);

    // Controls.
    QListWidget* reminderList;
    QLabel* dateCaption;
    QDateEdit* datePicker;
    QLabel* textCaption;
    QLineEdit* reminderEdit;
    QPushButton* saveButton;
    QPushButton* addButton;
    QPushButton* deleteButton;
    QPushButton* exitButton;

    // 1 after an add or a delete whose save was refused, 0 once saved.
    int ListChanged = 0;

    void SaveReminders(); // save
    void AddReminder(); // add
    void DeleteReminder(); // delete
    void Leave(); // leave

private:
    void Load(const QDate& today);

    Dialogs& m_dialogs;
    const QString m_path;
    // False when special.ini is there but could not be read: the list then
    // does not hold the file's reminders, and saving it would wipe them out.
    bool m_fileRead = true;
};
