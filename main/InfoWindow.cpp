#include "InfoWindow.h"

#include "FixedPitchText.h"
#include "Twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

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
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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

QLabel* InfoWindow::labelAfter(QLabel* before, const QString& text, const QColor& colour)
{
    QLabel* l = label(text, 0, 0, colour);
    l->move(before->geometry().right() + 1 + before->fontMetrics().horizontalAdvance(u' '), before->y());
    return l;
}

void InfoWindow::showWhole(QPlainTextEdit* box)
{
    // The box's lines as its editor lays them out: each paragraph wrapped at
    // the box's width inside the document's margins.
    const qreal margin = box->document()->documentMargin();
    QTextOption option;
    option.setWrapMode(box->wordWrapMode());
    qreal text = 2 * margin;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), box->font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(box->contentsRect().width() - 2 * margin);
            text += line.height();
        }
        layout.endLayout();
    }
    growBy(box, int(std::ceil(text)) + 2 * box->frameWidth() - box->height());
}

void InfoWindow::showWhole(FixedPitchText* table)
{
    growBy(table, table->heightForText() - table->height());
}

void InfoWindow::growBy(QWidget* grown, int extra)
{
    if (extra <= 0)
        return;
    const int oldBottom = grown->mapTo(this, QPoint(0, grown->height())).y();
    auto top = [this](const QWidget* w) { return w->mapTo(this, QPoint(0, 0)).y(); };
    for (QWidget* w : findChildren<QWidget*>()) {
        const QWidget* parent = w->parentWidget();
        // A widget inside one that moves moves with it.
        if (top(w) >= oldBottom && (parent == this || top(parent) < oldBottom))
            w->move(w->x(), w->y() + extra);
    }
    for (QWidget* w = grown; w && w != this; w = w->parentWidget())
        w->resize(w->width(), w->height() + extra);
    // A frame drawn around the box without being its parent grows as well.
    const QRect box(grown->mapTo(this, QPoint(0, 0)), grown->size());
    for (QWidget* w : findChildren<QWidget*>()) {
        const QRect around(w->mapTo(this, QPoint(0, 0)), w->size());
        if (w != grown && !w->isAncestorOf(grown) && !grown->isAncestorOf(w) && around.top() < box.top()
            && around.bottom() + 1 >= oldBottom && around.left() <= box.left() && around.right() >= box.right())
            w->resize(w->width(), w->height() + extra);
    }
    setFixedSize(width(), height() + extra);
}
