#pragma once

#include "SecondaryWindow.h"

class Clock;
class Dialogs;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "考试日期设置": the exam's name and date, and whether the main window shows
// the countdown at start-up. Saving writes exam.ini; the countdown on the
// main window changes only at the next start.
class ExamDateWindow : public SecondaryWindow {
    Q_OBJECT
public:
    ExamDateWindow(const QString& appPath, Dialogs& dialogs, const Clock& clock, QWidget* mainWindow);

    // Controls, under their design names.
    QLabel* Label2;
    QLineEdit* Text2;
    QLabel* Label1;
    QDateEdit* DTPicker1;
    QCheckBox* Check1;
    QPushButton* Command1;
    QPushButton* Command2;

    // Save: "修 改".
    void Command1_Click();

protected:
    bool event(QEvent* event) override;

private:
    void Form_Load(const QDate& today);

    Dialogs& m_dialogs;
    const QString m_path;
};
