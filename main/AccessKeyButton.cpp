#include "AccessKeyButton.h"

#include <QShortcutEvent>

bool AccessKeyButton::event(QEvent* event)
{
    // An ambiguous key (two enabled buttons with one letter) is left to Qt,
    // which then clicks neither.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        click();
        return true;
    }
    return QPushButton::event(event);
}
