#include "InfoWindow.h"

#include "Twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

InfoWindow::InfoWindow(QWidget& mainWindow, const QString& caption, const QSize& clientTwips)
    : SecondaryWindow(&mainWindow, caption, twips(0, 0, clientTwips.width(), clientTwips.height()).size())
{
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window: top-level and unowned as before, but with no entry of
    // its own in the task bar.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
}

void InfoWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    SecondaryWindow::keyPressEvent(event);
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
