#include "SecondaryWindow.h"

#include <QCloseEvent>

SecondaryWindow::SecondaryWindow(QWidget* mainWindow, const QString& caption, const QSize& clientSize)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint),
      m_mainWindow(mainWindow)
{
    setWindowTitle(caption);
    setFixedSize(clientSize);
    if (m_mainWindow) {
        setWindowIcon(m_mainWindow->windowIcon());
        m_mainWindow->setEnabled(false);
        m_disablesMainWindow = true;
        // A window left open when the main window goes (the program ends) goes with it.
        connect(m_mainWindow, &QObject::destroyed, this, [this] { delete this; });
    }
}

// Also when the window goes without being closed, so that the main window is
// never left disabled.
SecondaryWindow::~SecondaryWindow()
{
    enableMainWindow();
}

void SecondaryWindow::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    enableMainWindow();
    // Handed over before this window disappears, so that the focus goes
    // straight from here to the main window and its activation runs.
    if (m_mainWindow)
        m_mainWindow->activateWindow();
    event->accept();
}

void SecondaryWindow::enableMainWindow()
{
    if (m_mainWindow && m_disablesMainWindow)
        m_mainWindow->setEnabled(true);
    m_disablesMainWindow = false;
}
