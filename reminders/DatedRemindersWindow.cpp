/*
 * Builds a fixed-layout form over an EditableList and keeps special.ini in step with it. The file
 * is read once at construction, and every add and delete writes the whole list back through
 * writeReminders. writeReminders refuses an empty list, and a list that never got the file's
 * contents, so neither overwrites reminders on disk. Its outcome tells Leave whether the window
 * may close.
 */
#include "DatedRemindersWindow.h"

#include "Clock.h"
#include "DatePicker.h"
#include "Dialogs.h"
#include "GbLineFile.h"
#include "ReminderDates.h"
#include "Twips.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

DatedRemindersWindow::DatedRemindersWindow(const QString& appPath, Dialogs& dialogs, const Clock& clock, QWidget* mainWindow)
    : SecondaryWindow(mainWindow, QStringLiteral("特别日期提醒设置"), twips(0, 0, 7920, 4305).size()),
      m_dialogs(dialogs), m_path(SpecialFilePath(appPath))
{
    // Closing the window also deletes it, with its list and any unsaved changes.
    setAttribute(Qt::WA_DeleteOnClose);
    reminderList = new QListWidget(this);
    reminderList->setGeometry(twips(120, 120, 7695, 3120));
    reminderList->setSelectionMode(QAbstractItemView::SingleSelection);
    dateCaption = new QLabel(QStringLiteral("请输入提醒日期"), this);
    dateCaption->setGeometry(twips(120, 3360, 1455, 255));
    datePicker = makeDatePicker(this, twips(1560, 3240, 1575, 375));
    textCaption = new QLabel(QStringLiteral("提醒的话"), this);
    textCaption->setGeometry(twips(3240, 3360, 855, 255));
    reminderEdit = new QLineEdit(this);
    reminderEdit->setGeometry(twips(4080, 3360, 3735, 270));
    auto button = [&](const char* caption, const QRect& place) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setGeometry(place);
        return b;
    };
    saveButton = button("保存", twips(720, 3960, 735, 255));
    addButton = button("增加", twips(2280, 3960, 735, 255));
    deleteButton = button("删除", twips(3240, 3960, 735, 255));
    exitButton = button("退出", twips(4200, 3960, 735, 255));

    // Emplaced only here, after the list widget and add button it takes exist; every method below
    // reaches it through m_list.
    m_list.emplace(reminderList, addButton, m_dialogs);

    connect(saveButton, &QPushButton::clicked, this, &DatedRemindersWindow::SaveReminders);
    connect(addButton, &QPushButton::clicked, this, &DatedRemindersWindow::AddReminder);
    connect(deleteButton, &QPushButton::clicked, this, &DatedRemindersWindow::DeleteReminder);
    connect(exitButton, &QPushButton::clicked, this, &DatedRemindersWindow::Leave);
    showStoredReminders(clock.today());
}

void DatedRemindersWindow::showStoredReminders(const QDate& today)
{
    // A missing file is an empty list; the first save creates it.
    const GbLineFile::LineFileContent file = GbLineFile::readGbLines(m_path);
    // Only a read failure clears m_fileRead, and nothing sets it back, so this window then refuses
    // every write.
    if (file.status == GbLineFile::LineFileContent::Failed) {
        m_fileRead = false;
        m_dialogs.notice(QStringLiteral("无法读取 %1: %2").arg(m_path, file.error), Dialogs::Icon::Error);
    }
    m_list->show(file.lines);
    // The date field starts at the given clock's today.
    datePicker->setDate(today);
}

void DatedRemindersWindow::SaveReminders()
{
    writeReminders();
}

EditableList::SaveOutcome DatedRemindersWindow::writeReminders()
{
    // An empty list is never written, so deleting the last reminder leaves it in the file.
    if (m_list->count() == 0) {
        m_dialogs.notice(QStringLiteral("列表无内容!"), Dialogs::Icon::Information);
        return EditableList::SaveOutcome::Empty;
    }
    if (!m_fileRead) {
        m_dialogs.notice(QStringLiteral("%1 无法读取，为免覆盖其中的提醒，不写入。").arg(m_path), Dialogs::Icon::Error);
        return EditableList::SaveOutcome::Failed;
    }
    QString error;
    if (!GbLineFile::writeGbLines(m_path, m_list->entries(), &error)) {
        m_dialogs.notice(QStringLiteral("无法写入 %1: %2").arg(m_path, error), Dialogs::Icon::Error);
        return EditableList::SaveOutcome::Failed;
    }
    // Only a successful write clears the unsaved mark.
    m_list->markSaved();
    return EditableList::SaveOutcome::Saved;
}

void DatedRemindersWindow::AddReminder()
{
    // Blank or all-space text is refused, and focus goes back to the text field.
    if (reminderEdit->text().trimmed().isEmpty()) {
        m_dialogs.notice(QStringLiteral("没有输入完整！"), Dialogs::Icon::Information);
        reminderEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The text goes in as typed, leading spaces and all; start-up trims it.
    m_list->add(ReminderLine(datePicker->date(), reminderEdit->text()));
    // An add whose save fails stays in the list as unsaved, for Leave to settle.
    SaveReminders();
}

void DatedRemindersWindow::DeleteReminder()
{
    m_list->deleteSelected(QStringLiteral("请选择想删除的提醒！"));
    // Saved even when nothing was deleted: the file then gets what the window shows.
    SaveReminders();
}

void DatedRemindersWindow::Leave()
{
    // Reminders the learner asked to keep and that could not be written are
    // not thrown away: the window stays open. An empty list loses nothing.
    if (m_list->settleUnsavedChanges([this] { return writeReminders(); }))
        close();
}
