#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

// A window opened from the main window's menu: shown without being modal and
// without owner, it disables the main window while it is open, so that the
// learner reaches one window at a time while playback goes on behind it.
// Closing it, by its own button or the close box, enables the main window
// again and deletes the window.
class ReminderWindow : public QWidget {
    Q_OBJECT
public:
    ReminderWindow(const QString& caption, const QSize& client, QWidget* mainWindow);
    ~ReminderWindow() override;

    // Places in twips, as the window's layout is given: 15 to a pixel.
    static QRect twips(int left, int top, int width, int height);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void enableMainWindow();

    QPointer<QWidget> m_mainWindow;
};
