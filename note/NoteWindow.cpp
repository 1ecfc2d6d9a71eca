/*
 * Shows the exercise book on one plain-text page and saves it without being asked. Each edit sets
 * a changed flag and restarts a single-shot timer, so a save runs only once typing has rested for
 * PauseMs. saveChanges is the only writer; the timer reaches it through SaveNote, and closeEvent
 * calls it directly. A book that could not be read is shown read-only with no edit hook, so it is
 * never written over.
 */
#include "NoteWindow.h"

#include "Dialogs.h"
#include "NoteFile.h"

#include <QCloseEvent>
#include <QDir>
#include <QPlainTextEdit>
#include <QTimer>

NoteWindow::NoteWindow(const QString& file, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_file(file), m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("练习薄"));
    resize(480, 360);
    page = new QPlainTextEdit(this);
    setCentralWidget(page);

    PauseTimer = new QTimer(this);
    PauseTimer->setSingleShot(true);
    PauseTimer->setInterval(PauseMs);
    connect(PauseTimer, &QTimer::timeout, this, &NoteWindow::PauseTimer_Timer);

    const NoteFile::Loaded loaded = NoteFile::load(m_file);
    if (!loaded.ok) {
        // Saving over a file that could not be read would destroy it: the
        // page stays read-only for this time, and the file as it is.
        page->setReadOnly(true);
        m_dialogs.notice(QStringLiteral("无法读取练习薄 %1: %2").arg(QDir::toNativeSeparators(m_file), loaded.error),
                         Dialogs::Icon::Error);
        return;
    }
    // The text is filled in before textChanged is connected, so loading neither marks the page
    // changed nor starts a save.
    page->setPlainText(loaded.text);
    page->moveCursor(QTextCursor::End);
    connect(page, &QPlainTextEdit::textChanged, this, [this] {
        m_changed = true;
        PauseTimer->start();
    });
}

bool NoteWindow::saveChanges(QString* error)
{
    // The timer is stopped first, so a pending pause cannot save a second time after this save or
    // close.
    PauseTimer->stop();
    // A read-only book never sets the flag, so closing it writes nothing.
    if (!m_changed)
        return true;
    if (!NoteFile::save(m_file, page->toPlainText(), error))
        return false;
    // The flag is cleared only after a successful write, so a failed save is tried again at the
    // next pause or at close.
    m_changed = false;
    return true;
}

bool NoteWindow::SaveNote()
{
    QString error;
    if (saveChanges(&error)) {
        // A success resets the flag, so a later failure is reported again.
        m_failureShown = false;
        return true;
    }
    // Said once, not at every pause; the text stays in the window and the
    // next pause tries again.
    if (!m_failureShown)
        m_dialogs.notice(QStringLiteral("无法保存练习薄 %1: %2").arg(QDir::toNativeSeparators(m_file), error),
                         Dialogs::Icon::Error);
    m_failureShown = true;
    return false;
}

void NoteWindow::PauseTimer_Timer() { SaveNote(); }

void NoteWindow::closeEvent(QCloseEvent* event)
{
    QString error;
    if (saveChanges(&error)) {
        event->accept();
        return;
    }
    const Dialogs::Answer answer = m_dialogs.notice(
        QStringLiteral("无法保存练习薄 %1: %2\n关闭后这次写的内容会丢失。仍然关闭吗?")
            .arg(QDir::toNativeSeparators(m_file), error), Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
    // Yes closes and loses the unsaved text; No ignores the close, so the window stays open with
    // its text.
    if (answer == Dialogs::Answer::Yes)
        event->accept();
    else
        event->ignore();
}
