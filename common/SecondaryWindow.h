#pragma once

#include <QPointer>
#include <QWidget>

// A window opened from the main window's menu (the list manager, the reminder
// settings, About and Help). It is not modal and has no owner: while it is
// open the main window is disabled, so that the learner reaches one window at
// a time while playback and its timers go on behind it. (An owned window would
// be disabled together with the main window.) Closing it, by its own button or
// the close box, enables the main window again and hands it the activation,
// which puts the player's focus and lamp back.
class SecondaryWindow : public QWidget {
    Q_OBJECT
public:
    // `clientSize` in pixels; `mainWindow` may be null (a window tested alone).
    SecondaryWindow(QWidget* mainWindow, const QString& caption, const QSize& clientSize);
    ~SecondaryWindow() override;

protected:
    // Asked before the window closes; a window with unsaved work asks the
    // learner here and answers false to stay open.
    virtual bool mayClose() { return true; }
    void closeEvent(QCloseEvent* event) override;

private:
    void enableMainWindow();

    QPointer<QWidget> m_mainWindow;
    // Until this window closes: a window closed earlier and deleted later
    // must not enable the main window behind another that disabled it.
    bool m_disablesMainWindow = false;
};
