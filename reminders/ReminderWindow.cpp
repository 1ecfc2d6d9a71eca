#include "ReminderWindow.h"

#include <QCloseEvent>

ReminderWindow::ReminderWindow(const QString& caption, const QSize& client, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint),
      m_mainWindow(mainWindow)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setFixedSize(client);
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
}

// Also when the window goes without being closed (the program ends), so that
// the main window is never left disabled.
ReminderWindow::~ReminderWindow()
{
    enableMainWindow();
}

QRect ReminderWindow::twips(int left, int top, int width, int height)
{
    auto px = [](int t) { return (t + 7) / 15; };
    return {px(left), px(top), px(width), px(height)};
}

void ReminderWindow::closeEvent(QCloseEvent* event)
{
    enableMainWindow();
    event->accept();
}

void ReminderWindow::enableMainWindow()
{
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
}
