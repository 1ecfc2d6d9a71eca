/*
 * Draws text on a grid of half-character cells. fixedPitchLines breaks the text into lines by cell
 * count, paintEvent draws each character centred in its cells, and heightForText gives the height
 * those lines need at the current width. Characters above 0x7f take two cells and the others one.
 * The cell width comes from a Chinese character's advance, so the grid follows the font chosen in
 * the constructor.
 */
#include "FixedPitchText.h"

#include <QFontDatabase>
#include <QPainter>

namespace {

int cells(QChar c) { return c.unicode() > 0x7f ? 2 : 1; }

} // namespace

QStringList fixedPitchLines(const QString& text, int columns)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        int used = 0;
        qsizetype end = start;
        while (end < text.size() && used + cells(text.at(end)) <= columns)
            used += cells(text.at(end++));
        // Example with 8 columns: "hello world" first fills "hello wo". Because 'r' is not a
        // space, the cut backs up to just after the space, giving "hello " and then "world".
        if (end < text.size() && end > start && !text.at(end).isSpace()) {
            // Back to just after the last space, unless the word fills the whole line.
            qsizetype cut = end;
            while (cut > start && !text.at(cut - 1).isSpace())
                --cut;
            if (cut > start)
                end = cut;
        }
        if (end == start) // a character wider than the box still takes a line
            ++end;
        lines << text.mid(start, end - start);
        start = end;
    }
    return lines;
}

FixedPitchText::FixedPitchText(const QString& text, QWidget* parent) : QFrame(parent), m_text(text)
{
    const QStringList installed = QFontDatabase::families();
    for (const char* family : {"NSimSun", "Noto Sans Mono CJK SC", "WenQuanYi Micro Hei Mono"})
        if (installed.contains(QString::fromLatin1(family))) {
            QFont fixed = font();
            fixed.setFamily(QString::fromLatin1(family));
            setFont(fixed);
            break;
        }
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

int FixedPitchText::cellWidth() const
{
    // Half a Chinese character: 6 pixels for the 12-pixel font of the windows.
    return qMax(1, fontMetrics().horizontalAdvance(QChar(0x4e2d)) / 2);
}

// This is zero when the box is narrower than one cell; fixedPitchLines then gives each character a
// line of its own.
int FixedPitchText::columns() const { return contentsRect().width() / cellWidth(); }

int FixedPitchText::drawnWidth(QChar c) const
{
    // The glyph's advance, capped at the width of its cells.
    return qMin(fontMetrics().horizontalAdvance(c), cells(c) * cellWidth());
}

int FixedPitchText::heightForText() const
{
    // Counts the same lines paintEvent draws, plus the frame on both sides.
    return int(fixedPitchLines(m_text, columns()).size()) * fontMetrics().height() + 2 * frameWidth();
}

void FixedPitchText::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    const QRect area = contentsRect();
    const int cell = cellWidth();
    const int lineHeight = fontMetrics().height();
    int y = area.top();
    for (const QString& line : fixedPitchLines(m_text, columns())) {
        int x = area.left();
        for (QChar c : line) {
            const int width = cells(c) * cell;
            const int glyph = fontMetrics().horizontalAdvance(c);
            // A space takes its cells but draws nothing.
            if (c.isSpace()) {
            } else if (glyph <= width) {
                painter.drawText(QRect(x, y, width, lineHeight), Qt::AlignCenter, QString(c));
            } else {
                painter.save();
                painter.translate(x, y);
                // Only the width is scaled: a 14-pixel glyph in 12 pixels of cells is drawn at
                // 12/14 of its width and at full height.
                painter.scale(qreal(width) / glyph, 1);
                painter.drawText(QRect(0, 0, glyph, lineHeight), Qt::AlignCenter, QString(c));
                painter.restore();
            }
            x += width;
        }
        y += lineHeight;
    }
}
