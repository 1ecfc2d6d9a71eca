#pragma once

#include "SecondaryWindow.h"
#include "StudySettings.h"

#include <functional>

class Dialogs;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "复读设置": the listening speed and how the passes of a repeated stretch
// follow each other. The window starts from what the player uses now; "确 定"
// stores all four in study.ini and hands them to the player, "取 消" leaves
// both as they were.
class RepeatSettingsWindow : public SecondaryWindow {
    Q_OBJECT
public:
    struct Values {
        int speed;
        StudySettings::RepeatChoices repeat;
    };
    // `apply` hands the confirmed values to the player.
    RepeatSettingsWindow(const QString& studyFile, const Values& current, Dialogs& dialogs,
                         std::function<void(const Values&)> apply, QWidget* mainWindow);

    QLabel* speedCaption;
    QSpinBox* speedBox; // percent
    QLabel* pauseCaption;
    QDoubleSpinBox* pauseBox; // seconds; 0 shows "无"
    QLabel* passesCaption;
    QSpinBox* passesBox; // 0 shows "不限"
    QCheckBox* marksInPausesCheck;
    QPushButton* okButton;
    QPushButton* cancelButton;

    Values values() const;
    // "确 定": applies, saves and closes; a failed save is said.
    void Confirm();

private:
    Dialogs& m_dialogs;
    const QString m_studyFile;
    std::function<void(const Values&)> m_apply;
};
