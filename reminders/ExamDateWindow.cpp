/*
 * Builds the exam-date settings window, fills it from exam.ini and writes the edited values back.
 * The constructor places every control in twips, connects the two buttons and then loads the
 * stored settings, so the loading step runs only once all controls exist. Loading goes through
 * ExamSettingsOrDefaults, so a missing or unreadable file still leaves usable values in the
 * controls. Save checks the name, writes the three lines and emits saved() only after the write
 * succeeds.
 */
#include "ExamDateWindow.h"

#include "Clock.h"
#include "DatePicker.h"
#include "DateText.h"
#include "Dialogs.h"
#include "ExamDate.h"
#include "GbLineFile.h"
#include "Twips.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

// The window's size comes from a twips rectangle; only its size is used, not its position.
ExamDateWindow::ExamDateWindow(const QString& appPath, Dialogs& dialogs, const Clock& clock, QWidget* mainWindow)
    : SecondaryWindow(mainWindow, QStringLiteral("考试日期设置"), twips(0, 0, 3240, 1905).size()),
      m_dialogs(dialogs), m_path(ExamFilePath(appPath))
{
    // Closing the window deletes it, so it is built again each time it is opened.
    setAttribute(Qt::WA_DeleteOnClose);
    // Captions as tall as the font's line; fields as tall as a line with
    // their frames and margins.
    const int line = fontMetrics().height();
    // The 6 extra pixels leave room for the line edit's and date picker's frames and margins.
    const int field = line + 6;
    nameCaption = new QLabel(QStringLiteral("请输入考试名称"), this);
    nameCaption->setGeometry(grownToHeight(twips(120, 120, 1455, 165), line));
    examNameEdit = new QLineEdit(QStringLiteral("雅斯"), this);
    examNameEdit->setGeometry(grownToHeight(twips(1560, 120, 1455, 270), field));
    dateCaption = new QLabel(QStringLiteral("请输入考试日期"), this);
    dateCaption->setGeometry(grownToHeight(twips(120, 480, 1455, 165), line));
    datePicker = makeDatePicker(this, grownToHeight(twips(1560, 480, 1455, 255), field));
    showCountdownCheck = new QCheckBox(QStringLiteral("是否将距考试的天数显示到界面上?"), this);
    // Qt's check mark is taller than the 12 pixels given: the box grows about
    // its middle. The window is wide enough for its whole text.
    const QRect checkPlace = grownToHeight(twips(120, 960, 3375, 180), showCountdownCheck->sizeHint().height());
    // The check box gets its full natural width, so its text is not clipped.
    showCountdownCheck->setGeometry(checkPlace.x(), checkPlace.y(), showCountdownCheck->sizeHint().width(), checkPlace.height());
    // Widens the window when the check box ends past its right edge, leaving a right margin equal
    // to the box's left offset.
    setFixedWidth(std::max(width(), showCountdownCheck->geometry().right() + 1 + checkPlace.x()));
    saveButton = new QPushButton(QStringLiteral("修 改"), this);
    saveButton->setGeometry(twips(360, 1440, 975, 375));
    exitButton = new QPushButton(QStringLiteral("退 出"), this);
    exitButton->setGeometry(twips(1920, 1440, 975, 375));

    connect(saveButton, &QPushButton::clicked, this, &ExamDateWindow::Save);
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
    // Only runs once every control exists, because loading writes into the controls.
    showStoredSettings(clock.today());
}

void ExamDateWindow::showStoredSettings(const QDate& today)
{
    const GbLineFile::LineFileContent file = GbLineFile::readGbLines(m_path);
    if (file.status == GbLineFile::LineFileContent::Failed)
        m_dialogs.notice(QStringLiteral("无法读取 %1: %2").arg(m_path, file.error), Dialogs::Icon::Error);
    const ExamSettings stored = ExamSettingsOrDefaults(file.lines, today);
    // Trimmed here as on saving, so the edit shows exactly what Save would write.
    examNameEdit->setText(stored.name.trimmed());
    // Only "0" unticks: any other flag reads as asked for.
    showCountdownCheck->setChecked(stored.flag != QLatin1String("0"));
    // ExamSettingsOrDefaults only keeps a date text that reads as a date, so this date is valid;
    // otherwise it is today.
    datePicker->setDate(DateFromText(stored.dateText));
}

// Activation: the name takes the focus, ready for typing.
bool ExamDateWindow::event(QEvent* event)
{
    // WindowActivate arrives on each return to the window, not only on the first show.
    if (event->type() == QEvent::WindowActivate)
        examNameEdit->setFocus(Qt::ActiveWindowFocusReason);
    return SecondaryWindow::event(event);
}

void ExamDateWindow::Save()
{
    // The name is trimmed before it is checked and written: "  雅斯 " is stored as "雅斯".
    const ExamSettings values{showCountdownCheck->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), examNameEdit->text().trimmed(),
                              DateText(datePicker->date())};
    // The name is checked before anything is written, so a refused name leaves exam.ini as it was.
    if (!ExamNameFits(values.name)) {
        m_dialogs.notice(QStringLiteral("考试名称有误！"), Dialogs::Icon::Error);
        return;
    }
    QString error;
    if (!GbLineFile::writeGbLines(m_path, values.lines(), &error)) {
        m_dialogs.notice(QStringLiteral("无法写入 %1: %2").arg(m_path, error), Dialogs::Icon::Error);
        return;
    }
    // Emitted only after a successful write, and before the success notice is raised.
    emit saved();
    m_dialogs.notice(QStringLiteral("已写入成功！"), Dialogs::Icon::Information);
}
