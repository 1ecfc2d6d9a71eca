/*
 * Opens the main window's menu bar by keyboard. An application-wide event filter watches for F10,
 * or Alt pressed and released with nothing in between, and either one opens the first menu with
 * its first usable entry highlighted. m_altAlone carries the state from Alt's press to its
 * release; any other key, a click, the wheel or losing activation clears it. The constructor also
 * hooks each menu's hiding, so the callback runs only when no popup is left and the bar still
 * holds the focus.
 */
#include "MenuBarKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <utility>

MenuBarKeys::MenuBarKeys(QMainWindow& window, std::function<void()> menusClosed)
    : QObject(&window), m_window(window), m_menusClosed(std::move(menusClosed))
{
    // Every key reaches the application before the window's shortcuts see it.
    qApp->installEventFilter(this);
    for (QAction* entry : m_window.menuBar()->actions()) {
        if (QMenu* menu = entry->menu()) {
            connect(menu, &QMenu::aboutToHide, this, [this] {
                // Once the hiding is done: moving to the next menu opens it first.
                QTimer::singleShot(0, this, [this] {
                    // This is checked after the event loop turns. When the learner moves to the
                    // next menu, that menu is already the active popup, so the callback runs only
                    // after the last menu closes.
                    if (!QApplication::activePopupWidget() && QApplication::focusWidget() == m_window.menuBar())
                        m_menusClosed();
                });
            });
        }
    }
}

// With its first entry highlighted, as a menu opened by keys is: Enter runs it.
void MenuBarKeys::openFirstMenu()
{
    const QList<QAction*> entries = m_window.menuBar()->actions();
    if (entries.isEmpty() || !entries.first()->menu())
        return;
    QMenu* menu = entries.first()->menu();
    m_window.menuBar()->setActiveAction(entries.first());
    for (QAction* entry : menu->actions()) {
        if (entry->isVisible() && entry->isEnabled() && !entry->isSeparator()) {
            menu->setActiveAction(entry);
            break;
        }
    }
}

// Keys count only while the window is enabled, active and free of any open popup, so a dialog or
// an open menu keeps its own keys.
bool MenuBarKeys::takesKeys() const
{
    return m_window.isEnabled() && QApplication::activeWindow() == &m_window && !QApplication::activePopupWidget();
}

bool MenuBarKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt) {
            // Auto-repeat of a held Alt keeps it alone.
            if (!key->isAutoRepeat())
                m_altAlone = takesKeys();
            break;
        }
        // Any other key, including the letter of Alt+letter seen first as ShortcutOverride, means
        // Alt was not alone.
        m_altAlone = false;
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier
            && takesKeys()) {
            openFirstMenu();
            return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // std::exchange clears the flag in every case, so one press never opens a menu twice.
        if (key->key() == Qt::Key_Alt && !key->isAutoRepeat() && std::exchange(m_altAlone, false) && takesKeys())
            openFirstMenu();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
        m_altAlone = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
