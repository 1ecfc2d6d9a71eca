/*
 * Edits the list of dated reminders kept in special.ini, one list row for each file line. Loading
 * fills the list and marks it unchanged. Adding and deleting change the list, set ListChanged and
 * then call the save handler at once. The save handler writes every row and clears ListChanged
 * only on success. The exit handler uses that flag to ask about unsaved changes. Saving is refused
 * while the file could not be read, so a failed read never leads to overwriting the reminders the
 * file holds.
 */
#include "SpecialDatesWindow.h"

#include "Clock.h"
#include "Dialogs.h"
#include "GbLineFile.h"
#include "Twips.h"
#include "ReminderDates.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// The add button is disabled once the list reaches this many rows, including rows loaded from the
// file.
constexpr int kMostEntries = 12;

} // namespace

SpecialDatesWindow::SpecialDatesWindow(const QString& appPath, Dialogs& dialogs, const Clock& clock, QWidget* mainWindow)
    : SecondaryWindow(mainWindow, QStringLiteral("特别日期提醒设置"), twips(0, 0, 7920, 4305).size()),
      m_dialogs(dialogs), m_path(SpecialFilePath(appPath))
{
    setAttribute(Qt::WA_DeleteOnClose);
    List1 = new QListWidget(this);
    List1->setGeometry(twips(120, 120, 7695, 3120));
    // One row at a time, because delete removes a single row.
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    Label1 = new QLabel(QStringLiteral("请输入提醒日期"), this);
    Label1->setGeometry(twips(120, 3360, 1455, 255));
    DTPicker1 = new QDateEdit(this);
    DTPicker1->setGeometry(twips(1560, 3240, 1575, 375));
    // Shows the date without zero padding, for example 2026/3/5.
    DTPicker1->setDisplayFormat(QStringLiteral("yyyy/M/d"));
    DTPicker1->setCalendarPopup(true);
    Label2 = new QLabel(QStringLiteral("提醒的话"), this);
    Label2->setGeometry(twips(3240, 3360, 855, 255));
    Text1 = new QLineEdit(this);
    Text1->setGeometry(twips(4080, 3360, 3735, 270));
    // Each button is created with a UTF-8 caption and a twips place, both parented to the window.
    auto button = [&](const char* caption, const QRect& place) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setGeometry(place);
        return b;
    };
    Command3 = button("保存", twips(720, 3960, 735, 255));
    Command4 = button("增加", twips(2280, 3960, 735, 255));
    Command5 = button("删除", twips(3240, 3960, 735, 255));
    Command7 = button("退出", twips(4200, 3960, 735, 255));

    connect(Command3, &QPushButton::clicked, this, &SpecialDatesWindow::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &SpecialDatesWindow::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &SpecialDatesWindow::Command5_Click);
    connect(Command7, &QPushButton::clicked, this, &SpecialDatesWindow::Command7_Click);
    // Loads with the clock's date, which also becomes the date picker's starting value.
    Form_Load(clock.today());
}

void SpecialDatesWindow::Form_Load(const QDate& today)
{
    // A freshly loaded list matches the file, so it counts as unchanged.
    ListChanged = 0;
    List1->clear();
    // A missing file is an empty list; the first save creates it.
    const GbLineFile::LineFileContent file = GbLineFile::readGbLines(m_path);
    if (file.status == GbLineFile::LineFileContent::Failed) {
        // Once false, every later save is refused, so the file's unread reminders are never
        // overwritten.
        m_fileRead = false;
        m_dialogs.notice(QStringLiteral("无法读取 %1: %2").arg(m_path, file.error), Dialogs::Icon::Error);
    }
    // Lines are shown as they are, with no parsing, so malformed lines appear and are saved back
    // unchanged.
    List1->addItems(file.lines);
    // A file with 12 or more lines opens with adding already disabled.
    if (List1->count() >= kMostEntries)
        Command4->setEnabled(false);
    if (List1->count() > 0)
        List1->setCurrentRow(0);
    DTPicker1->setDate(today);
}

void SpecialDatesWindow::Command3_Click()
{
    // An empty list is never written: deleting the last row leaves the file's last line in place
    // and ListChanged at 1.
    if (List1->count() == 0) {
        m_dialogs.notice(QStringLiteral("列表无内容!"), Dialogs::Icon::Information);
        return;
    }
    if (!m_fileRead) {
        m_dialogs.notice(QStringLiteral("%1 无法读取，为免覆盖其中的提醒，不写入。").arg(m_path), Dialogs::Icon::Error);
        return;
    }
    // Row order is file order, and the rows' texts are written as they stand.
    QStringList lines;
    for (int i = 0; i < List1->count(); ++i)
        lines << List1->item(i)->text();
    QString error;
    if (!GbLineFile::writeGbLines(m_path, lines, &error)) {
        m_dialogs.notice(QStringLiteral("无法写入 %1: %2").arg(m_path, error), Dialogs::Icon::Error);
        return;
    }
    // Cleared only after a successful write; every refused or failed save leaves the flag as it
    // was.
    ListChanged = 0;
}

void SpecialDatesWindow::Command4_Click()
{
    // A text made only of spaces counts as empty, but a text that is not empty is stored
    // untrimmed.
    if (Text1->text().trimmed().isEmpty()) {
        m_dialogs.notice(QStringLiteral("没有输入完整！"), Dialogs::Icon::Information);
        Text1->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The text goes in as typed, leading spaces and all; start-up trims it.
    List1->addItem(ReminderLine(DTPicker1->date(), Text1->text()));
    ListChanged = 1;
    if (List1->count() >= kMostEntries)
        Command4->setEnabled(false);
    // Selects the new row, so a delete that follows removes it.
    List1->setCurrentRow(List1->count() - 1);
    // Each add is saved at once; if the save fails, ListChanged stays 1 for the exit prompt.
    Command3_Click();
}

void SpecialDatesWindow::Command5_Click()
{
    // The row the learner sees selected: a current row may have lost its selection.
    const QModelIndexList selected = List1->selectionModel()->selectedRows();
    // Uses the selection model rather than currentRow, which can point at a row that is no longer
    // selected.
    const int i = selected.isEmpty() ? -1 : selected.constFirst().row();
    if (i == -1) {
        m_dialogs.notice(QStringLiteral("请选择想删除的提醒！"), Dialogs::Icon::Information);
    } else {
        // takeItem hands the item over to this code, so it is deleted here.
        delete List1->takeItem(i);
        ListChanged = 1;
    }
    // Deleting below 12 rows makes adding possible again.
    if (List1->count() < kMostEntries)
        Command4->setEnabled(true);
    // The entry that moved up into the gap, or the new last one.
    if (List1->count() > i)
        List1->setCurrentRow(i);
    else if (List1->count() > 0)
        List1->setCurrentRow(i - 1);
    // Saves after every attempt, including the case where no row was selected.
    Command3_Click();
}

void SpecialDatesWindow::Command7_Click()
{
    // The prompt appears only while changes are still unsaved.
    if (ListChanged == 1) {
        const Dialogs::Answer answer = m_dialogs.notice(QStringLiteral("文件已改变,是否保存?"),
                                                        Dialogs::Icon::Information, Dialogs::Buttons::YesNoCancel);
        // Cancel keeps the window open with its list untouched.
        if (answer == Dialogs::Answer::Cancel)
            return;
        if (answer == Dialogs::Answer::Yes) {
            // A failed save leaves ListChanged at 1, which the check below reads.
            Command3_Click();
            // Reminders the learner asked to keep and that could not be
            // written are not thrown away: the window stays open. An empty
            // list loses nothing.
            if (ListChanged == 1 && List1->count() > 0)
                return;
        }
    }
    // Reached after No, after a successful save, or with nothing changed; the window is deleted on
    // close.
    close();
}
