#include "InfoWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>

InfoWindow::InfoWindow(QWidget& mainWindow, const QString& caption, const QSize& clientTwips)
    // No owner: a child window would be disabled together with the main window.
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint),
      m_main(&mainWindow)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setFixedSize(twips(0, 0, clientTwips.width(), clientTwips.height()).size());
    // A window left open when the main window goes (a test's, or a crash's
    // unwinding) goes with it.
    connect(&mainWindow, &QObject::destroyed, this, [this] { delete this; });
    mainWindow.setEnabled(false);
}

void InfoWindow::closeEvent(QCloseEvent* event)
{
    if (m_main) {
        m_main->setEnabled(true);
        // Handed over before this window disappears, so that the focus goes
        // straight from here to the main window and its activation runs.
        m_main->activateWindow();
    }
    event->accept();
}

QRect InfoWindow::twips(int left, int top, int width, int height)
{
    auto px = [](int t) { return (t + 7) / 15; };
    return {px(left), px(top), px(width), px(height)};
}

QPlainTextEdit* InfoWindow::textBox(QWidget* parent, const QString& text, const QRect& place)
{
    auto* box = new QPlainTextEdit(text, parent);
    box->setGeometry(place);
    box->setReadOnly(true);
    box->setFrameShape(QFrame::NoFrame);
    // Qt's default margin would cost a line in these low boxes.
    box->document()->setDocumentMargin(0);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The texts are read, not edited: the focus stays on the close button.
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QLabel* InfoWindow::label(const QString& text, int left, int top, const QColor& colour)
{
    auto* l = new QLabel(text, this);
    if (colour.isValid()) {
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, colour);
        l->setPalette(palette);
    }
    l->move(twips(left, top, 0, 0).topLeft());
    l->adjustSize();
    return l;
}
