#include "ExamDateWindow.h"

#include "Clock.h"
#include "DateText.h"
#include "ExamDate.h"
#include "Dialogs.h"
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
    Label2 = new QLabel(QStringLiteral("请输入考试名称"), this);
    Label2->setGeometry(twips(120, 120, 1455, 165));
    Text2 = new QLineEdit(QStringLiteral("雅斯"), this);
    Text2->setGeometry(twips(1560, 120, 1455, 270));
    Label1 = new QLabel(QStringLiteral("请输入考试日期"), this);
    Label1->setGeometry(twips(120, 480, 1455, 165));
    DTPicker1 = new QDateEdit(this);
    DTPicker1->setGeometry(twips(1560, 480, 1455, 255));
    DTPicker1->setDisplayFormat(QStringLiteral("yyyy/M/d"));
    DTPicker1->setCalendarPopup(true);
    Check1 = new QCheckBox(QStringLiteral("是否将距考试的天数显示到界面上?"), this);
    // Qt's check mark is taller than the 12 pixels given: the box grows about its middle.
    const QRect checkPlace = twips(120, 960, 3375, 180);
    const int grow = std::max(0, Check1->sizeHint().height() - checkPlace.height());
    Check1->setGeometry(checkPlace.adjusted(0, -grow / 2, 0, grow - grow / 2));
    Command1 = new QPushButton(QStringLiteral("修 改"), this);
    Command1->setGeometry(twips(360, 1440, 975, 375));
    Command2 = new QPushButton(QStringLiteral("退 出"), this);
    Command2->setGeometry(twips(1920, 1440, 975, 375));

    connect(Command1, &QPushButton::clicked, this, &ExamDateWindow::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
    Form_Load(clock.today());
}

void ExamDateWindow::Form_Load(const QDate& today)
{
    const GbLineFile::LineFileContent file = GbLineFile::readGbLines(m_path);
    if (file.status == GbLineFile::LineFileContent::Failed)
        m_dialogs.notice(QStringLiteral("无法读取 %1: %2").arg(m_path, file.error), Dialogs::Icon::Error);
    const ExamSettings stored = ExamSettingsOrDefaults(file.lines, today);
    Text2->setText(stored.name.trimmed());
    // Only "0" unticks: any other flag reads as asked for.
    Check1->setChecked(stored.flag != QLatin1String("0"));
    DTPicker1->setDate(DateFromText(stored.dateText));
}

// Activation: the name takes the focus, ready for typing.
bool ExamDateWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Text2->setFocus(Qt::ActiveWindowFocusReason);
    return SecondaryWindow::event(event);
}

void ExamDateWindow::Command1_Click()
{
    const ExamSettings values{Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), Text2->text().trimmed(),
                              DateText(DTPicker1->date())};
    if (!ExamNameFits(values.name)) {
        m_dialogs.notice(QStringLiteral("考试名称有误！"), Dialogs::Icon::Error);
        return;
    }
    QString error;
    if (!GbLineFile::writeGbLines(m_path, values.lines(), &error)) {
        m_dialogs.notice(QStringLiteral("无法写入 %1: %2").arg(m_path, error), Dialogs::Icon::Error);
        return;
    }
    m_dialogs.notice(QStringLiteral("已写入成功！"), Dialogs::Icon::Information);
}
