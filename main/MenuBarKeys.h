#pragma once

#include <QObject>

#include <functional>

class QMainWindow;
class QMenu;

// The menu bar by keyboard. The menus' captions show letters that belong to
// the player's buttons (Alt+F is "to the end"), so the way in is F10, or Alt
// pressed and released alone: either opens the first menu, and the arrow keys
// go on from there. Alt with a letter still presses the letter's button: the
// menu opens only when Alt is released with no other key or click between.
//
// When the last menu closes without a command, `menusClosed` runs, so that
// the player's keys work again at once: Qt would otherwise leave the bar
// waiting for the keyboard, unseen, where space opens a menu again.
class MenuBarKeys : public QObject {
    Q_OBJECT
public:
    MenuBarKeys(QMainWindow& window, std::function<void()> menusClosed);

    // Opens the first menu of the bar, as F10 does.
    void openFirstMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takesKeys() const;

    QMainWindow& m_window;
    std::function<void()> m_menusClosed;
    // Alt went down in the window and nothing else has happened since.
    bool m_altAlone = false;
};
