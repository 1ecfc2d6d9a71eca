/*
 * Draws the path elided from the left and keeps the tooltip in step with what is drawn. setPath,
 * resizes and font changes each compare shownText with the whole text, and set the whole path as
 * the tooltip only when it was cut.
 */
#include "PathLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

PathLabel::PathLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void PathLabel::setPath(const QString& path)
{
    setText(path);
    updateToolTip();
}

QString PathLabel::shownText() const
{
    const int m = margin();
    // The width less the margin on both sides matches the rectangle paintEvent draws into, so the
    // tooltip check and the drawing agree.
    return fontMetrics().elidedText(text(), Qt::ElideLeft, contentsRect().width() - 2 * m);
}

void PathLabel::updateToolTip()
{
    const QString tip = shownText() == text() ? QString() : text();
    if (toolTip() != tip)
        setToolTip(tip);
}

void PathLabel::paintEvent(QPaintEvent* event)
{
    // QFrame's paint draws only the frame, so QLabel's own unelided text is never painted under
    // the elided one.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const int m = margin();
    style()->drawItemText(&painter, contentsRect().adjusted(m, m, -m, -m), int(alignment()), palette(), isEnabled(),
                          shownText(), foregroundRole());
}

void PathLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void PathLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateToolTip();
}
