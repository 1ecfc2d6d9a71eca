/*
 * Builds the repeat-settings window, fills its four controls from the values the player uses now,
 * and turns them back into settings on confirm. The constructor lays out captions, boxes and
 * buttons in twips, ties each caption to its box and fixes the tab order. values() reads the
 * controls and rounds typed values to whole steps. Confirm hands those values to the player first
 * and only then writes them to study.ini, so a failed save still changes this run. Closing the
 * window by either button deletes it.
 */
#include "RepeatSettingsWindow.h"

#include "Dialogs.h"
#include "ListeningSpeed.h"
#include "Twips.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

RepeatSettingsWindow::RepeatSettingsWindow(const QString& studyFile, const Values& current, Dialogs& dialogs,
                                           std::function<void(const Values&)> apply, QWidget* mainWindow)
    : SecondaryWindow(mainWindow, QStringLiteral("复读设置"), twips(0, 0, 3960, 2520).size()),
      m_dialogs(dialogs), m_studyFile(studyFile), m_apply(std::move(apply))
{
    // Every close, through 确 定 or 取 消, deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    using Choices = StudySettings::RepeatChoices;
    auto caption = [this](const QString& text, int top) {
        auto* label = new QLabel(text, this);
        label->setGeometry(twips(240, top, 1800, 300));
        return label;
    };
    speedCaption = caption(QStringLiteral("复读速度(&S)"), 180);
    // A field as tall as a line of its font with its frame and margins.
    const int field = fontMetrics().height() + 6;
    speedBox = new QSpinBox(this);
    speedBox->setRange(ListeningSpeed::kSlowest, ListeningSpeed::kFastest);
    speedBox->setSingleStep(ListeningSpeed::kStep);
    speedBox->setSuffix(QStringLiteral(" %"));
    speedBox->setGeometry(grownToHeight(twips(2160, 180, 1560, 300), field));

    pauseCaption = caption(QStringLiteral("每遍之间停顿(&P)"), 600);
    pauseBox = new QDoubleSpinBox(this);
    // Seconds with one decimal: with a 5000 ms longest pause and a 500 ms step, the box runs from
    // 0.0 to 5.0 by 0.5.
    pauseBox->setRange(0, Choices::kLongestPauseMs / 1000.0);
    pauseBox->setSingleStep(Choices::kPauseStepMs / 1000.0);
    pauseBox->setDecimals(1);
    pauseBox->setSuffix(QStringLiteral(" 秒"));
    // At the minimum, 0, the box shows 无 instead of 0.0 秒, since a pause of 0 means no silence
    // between passes.
    pauseBox->setSpecialValueText(QStringLiteral("无"));
    pauseBox->setGeometry(grownToHeight(twips(2160, 600, 1560, 300), field));

    passesCaption = caption(QStringLiteral("复读遍数(&N)"), 1020);
    passesBox = new QSpinBox(this);
    // 0 means no limit and shows 不限; otherwise from 1 to kMostPasses passes.
    passesBox->setRange(0, Choices::kMostPasses);
    passesBox->setSuffix(QStringLiteral(" 遍"));
    passesBox->setSpecialValueText(QStringLiteral("不限"));
    passesBox->setGeometry(grownToHeight(twips(2160, 1020, 1560, 300), field));

    marksInPausesCheck = new QCheckBox(QStringLiteral("标记对准句间停顿(&M)"), this);
    marksInPausesCheck->setGeometry(twips(240, 1440, 3480, 300));

    okButton = new QPushButton(QStringLiteral("确 定"), this);
    okButton->setGeometry(twips(600, 1920, 1215, 375));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取 消"), this);
    cancelButton->setGeometry(twips(2160, 1920, 1215, 375));

    // Each buddy makes the mnemonic in its caption, such as &S, move focus to the box beside it.
    speedCaption->setBuddy(speedBox);
    pauseCaption->setBuddy(pauseBox);
    passesCaption->setBuddy(passesBox);
    setTabOrder(speedBox, pauseBox);
    setTabOrder(pauseBox, passesBox);
    setTabOrder(passesBox, marksInPausesCheck);
    setTabOrder(marksInPausesCheck, okButton);
    setTabOrder(okButton, cancelButton);

    // The values are set after the ranges, so each is clamped into its own range and not into a
    // spin box's default one.
    speedBox->setValue(current.speed);
    // Milliseconds to seconds: a stored 1500 shows as 1.5 秒.
    pauseBox->setValue(current.repeat.pauseMs / 1000.0);
    passesBox->setValue(current.repeat.passes);
    marksInPausesCheck->setChecked(current.repeat.marksInPauses);
    speedBox->setFocus();

    connect(okButton, &QPushButton::clicked, this, &RepeatSettingsWindow::Confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
}

RepeatSettingsWindow::Values RepeatSettingsWindow::values() const
{
    Values v;
    // Typed values between the steps go to the nearest step.
    v.speed = ListeningSpeed::snapped(speedBox->value());
    const int stepMs = StudySettings::RepeatChoices::kPauseStepMs;
    // Rounded to whole steps: a typed 1.3 s gives 1300 / 500 = 2.6, which lround makes 3 steps, or
    // 1500 ms.
    v.repeat.pauseMs = int(std::lround(pauseBox->value() * 1000 / stepMs)) * stepMs;
    v.repeat.passes = passesBox->value();
    v.repeat.marksInPauses = marksInPausesCheck->isChecked();
    return v;
}

void RepeatSettingsWindow::Confirm()
{
    const Values v = values();
    // The player takes them even when they cannot be kept: they hold for this run.
    if (m_apply)
        m_apply(v);
    QString error;
    // saveAll reads study.ini again and replaces only the lines of its four keys, keeping every
    // other line.
    if (!StudySettings::saveAll(m_studyFile, v.speed, v.repeat, &error))
        m_dialogs.notice(QStringLiteral("无法保存复读设置到 study.ini：%1").arg(error), Dialogs::Icon::Error);
    // Reached after the save whether or not it succeeded; the close also deletes the window.
    close();
}
