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

    // Controls, under their design names.
    QListWidget* List1;
    QLabel* Label1;
    QDateEdit* DTPicker1;
    QLabel* Label2;
    QLineEdit* Text1;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command5;
    QPushButton* Command7;

    // 1 after an add or a delete whose save was refused, 0 once saved.
    int ListChanged = 0;

    void Command3_Click(); // save
    void Command4_Click(); // add
    void Command5_Click(); // delete
    void Command7_Click(); // leave

private:
    void Form_Load(const QDate& today);

    Dialogs& m_dialogs;
    const QString m_path;
    // False when special.ini is there but could not be read: the list then
    // does not hold the file's reminders, and saving it would wipe them out.
    bool m_fileRead = true;
};
