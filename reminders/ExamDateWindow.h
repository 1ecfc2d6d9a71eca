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
// the countdown. Saving writes exam.ini and says so (saved()), so that the
// main window shows the new countdown at once.
class ExamDateWindow : public SecondaryWindow {
    Q_OBJECT
public:
    ExamDateWindow(const QString& appPath, Dialogs& dialogs, const Clock& clock, QWidget* mainWindow);

    // Controls.
    QLabel* nameCaption;
    QLineEdit* examNameEdit;
    QLabel* dateCaption;
    QDateEdit* datePicker;
    QCheckBox* showCountdownCheck;
    QPushButton* saveButton;
    QPushButton* exitButton;

    // Save: "修 改".
    void Save();

signals:
    // exam.ini now holds what the window shows.
    void saved();

protected:
    bool event(QEvent* event) override;

private:
    void showStoredSettings(const QDate& today);

    Dialogs& m_dialogs;
    const QString m_path;
};
