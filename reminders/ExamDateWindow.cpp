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

ExamDateWindow::ExamDateWindow(const QString& appPath, Dialogs& dialogs, const Clock& clock, QWidget* mainWindow)
    : SecondaryWindow(mainWindow, QStringLiteral("考试日期设置"), twips(0, 0, 3240, 1905).size()),
      m_dialogs(dialogs), m_path(ExamFilePath(appPath))
{
    setAttribute(Qt::WA_DeleteOnClose);
    nameCaption = new QLabel(QStringLiteral("请输入考试名称"), this);
    nameCaption->setGeometry(twips(120, 120, 1455, 165));
    examNameEdit = new QLineEdit(QStringLiteral("雅斯"), this);
    examNameEdit->setGeometry(twips(1560, 120, 1455, 270));
    dateCaption = new QLabel(QStringLiteral("请输入考试日期"), this);
    dateCaption->setGeometry(twips(120, 480, 1455, 165));
    datePicker = makeDatePicker(this, twips(1560, 480, 1455, 255));
    showCountdownCheck = new QCheckBox(QStringLiteral("是否将距考试的天数显示到界面上?"), this);
    // Qt's check mark is taller than the 12 pixels given: the box grows about its middle.
    const QRect checkPlace = twips(120, 960, 3375, 180);
    const int grow = std::max(0, showCountdownCheck->sizeHint().height() - checkPlace.height());
    showCountdownCheck->setGeometry(checkPlace.adjusted(0, -grow / 2, 0, grow - grow / 2));
    saveButton = new QPushButton(QStringLiteral("修 改"), this);
    saveButton->setGeometry(twips(360, 1440, 975, 375));
    exitButton = new QPushButton(QStringLiteral("退 出"), this);
    exitButton->setGeometry(twips(1920, 1440, 975, 375));

    connect(saveButton, &QPushButton::clicked, this, &ExamDateWindow::Save);
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
    showStoredSettings(clock.today());
}

void ExamDateWindow::showStoredSettings(const QDate& today)
{
    const GbLineFile::LineFileContent file = GbLineFile::readGbLines(m_path);
    if (file.status == GbLineFile::LineFileContent::Failed)
        m_dialogs.notice(QStringLiteral("无法读取 %1: %2").arg(m_path, file.error), Dialogs::Icon::Error);
    const ExamSettings stored = ExamSettingsOrDefaults(file.lines, today);
    examNameEdit->setText(stored.name.trimmed());
    // Only "0" unticks: any other flag reads as asked for.
    showCountdownCheck->setChecked(stored.flag != QLatin1String("0"));
    datePicker->setDate(DateFromText(stored.dateText));
}

// Activation: the name takes the focus, ready for typing.
bool ExamDateWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        examNameEdit->setFocus(Qt::ActiveWindowFocusReason);
    return SecondaryWindow::event(event);
}

void ExamDateWindow::Save()
{
    const ExamSettings values{showCountdownCheck->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), examNameEdit->text().trimmed(),
                              DateText(datePicker->date())};
    if (!ExamNameFits(values.name)) {
        m_dialogs.notice(QStringLiteral("考试名称有误！"), Dialogs::Icon::Error);
        return;
    }
    QString error;
    if (!GbLineFile::writeGbLines(m_path, values.lines(), &error)) {
        m_dialogs.notice(QStringLiteral("无法写入 %1: %2").arg(m_path, error), Dialogs::Icon::Error);
        return;
    }
    emit saved();
    m_dialogs.notice(QStringLiteral("已写入成功！"), Dialogs::Icon::Information);
}
