/*
 * Finds text in a window's controls that does not fit its box, or that meets text of another
 * control. TextFit::of walks the window and every visible child, and Checker::check hands each one
 * to a measurer for its class. The measurer works out where the text's glyphs fall, compares that
 * with the room the style leaves, and writes any fault in words. Every text placed is also kept in
 * window coordinates, clipped to what the window shows, so overlaps() can only compare them once
 * every control has been checked.
 */
#include "TextFit.h"

#include "FixedPitchText.h"
#include "PathLabel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <QToolButton>

namespace {

// Names a control in a fault as its class, then its object name if it has one, then at most the
// first 16 characters of the text in quotes.
QString describe(const QWidget& w, const QString& text)
{
    QString name = QString::fromLatin1(w.metaObject()->className());
    if (!w.objectName().isEmpty())
        name += u' ' + w.objectName();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.left(16));
    return name;
}

// The part of the widget that can be seen: its rectangle cut by every
// parent's up to the window, in the window's coordinates.
QRect seenArea(const QWidget& w, const QWidget& window)
{
    // The rectangle is mapped to the window first, so each ancestor's rectangle, mapped the same
    // way, can cut it directly; a control scrolled or pushed outside a parent ends with an empty
    // result.
    QRect seen(w.mapTo(&window, QPoint(0, 0)), w.size());
    for (const QWidget* p = w.parentWidget(); p && p != &window; p = p->parentWidget())
        seen &= QRect(p->mapTo(&window, QPoint(0, 0)), p->size());
    return seen & window.rect();
}

// "&&" is parked as \x01 so the lone '&' marks can be removed without losing a literal one: "Save
// && &Quit" becomes "Save & Quit".
QString withoutMnemonic(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

// Where one line of text is drawn in `area` with `alignment`: across, its
// advance; down, the ink of its glyphs (a box may be lower than the font's
// line as long as no glyph is cut).
QRect lineInk(const QFontMetrics& fm, const QRect& area, Qt::Alignment alignment, const QString& text)
{
    // Right alignment puts the last pixel of the advance on area.right(), since QRect's right is
    // its last column; centring splits the spare width, e.g. 100 px of area and a 60 px advance
    // leave 20 on the left.
    const int advance = fm.horizontalAdvance(text);
    int left = area.left();
    if (alignment & Qt::AlignRight)
        left = area.right() + 1 - advance;
    else if (alignment & Qt::AlignHCenter)
        left = area.left() + (area.width() - advance) / 2;
    int lineTop = area.top();
    if (alignment & Qt::AlignBottom)
        lineTop = area.bottom() + 1 - fm.height();
    else if (alignment & Qt::AlignVCenter)
        lineTop = area.top() + (area.height() - fm.height()) / 2;
    // tightBoundingRect is relative to the baseline, so its top is negative for glyphs above it;
    // adding it to the baseline gives the ink's top in the widget.
    const QRect ink = fm.tightBoundingRect(text);
    const int baseline = lineTop + fm.ascent();
    return QRect(left, baseline + ink.top(), advance, ink.height());
}

struct Checker {
    const QWidget& window;
    TextFit result;

    void fault(const QWidget& w, const QString& text, const QString& what)
    {
        result.faults << describe(w, text) + QStringLiteral(": ") + what;
    }

    // A line of text placed by `alignment` inside `area`, both in the widget's
    // coordinates: it must fit, and it is kept for the overlap check.
    void line(const QWidget& w, const QString& text, QRect area, Qt::Alignment alignment,
              const QFontMetrics& fm)
    {
        // Blank text has no ink to cut and nothing to overlap.
        if (text.trimmed().isEmpty())
            return;
        const QRect ink = lineInk(fm, area, alignment, text);
        // What the window does not show of the control cuts its text as well.
        const QRect seen = seenArea(w, window);
        // The seen area is mapped back from window coordinates so a control half hidden by its
        // parent reports its text cut, not only the text that is too wide for the control itself.
        area &= QRect(w.mapFrom(&window, seen.topLeft()), seen.size());
        if (ink.width() > area.width())
            fault(w, text, QStringLiteral("%1 px wide in %2").arg(ink.width()).arg(area.width()));
        if (ink.top() < area.top() || ink.bottom() > area.bottom())
            fault(w, text, QStringLiteral("glyphs from %1 to %2 in a box from %3 to %4")
                               .arg(ink.top()).arg(ink.bottom()).arg(area.top()).arg(area.bottom()));
        // Only the visible part of the ink is kept, so text already reported as cut is not
        // reported again as meeting a neighbour.
        keep(w, text, ink.intersected(area));
    }

    void keep(const QWidget& w, const QString& text, const QRect& place)
    {
        const QRect inWindow(w.mapTo(&window, place.topLeft()), place.size());
        result.texts.push_back({describe(w, text), inWindow & seenArea(w, window), &w});
    }

    void label(const QLabel& l)
    {
        // Rich text is laid out by its own document and is not measured here.
        if (l.text().isEmpty() || Qt::mightBeRichText(l.text()))
            return;
        if (auto* path = qobject_cast<const PathLabel*>(&l)) {
            // A PathLabel is measured by the text it shows rather than its full text, and without
            // the label's margin.
            line(l, path->shownText(), l.contentsRect(), l.alignment(), l.fontMetrics());
            return;
        }
        const int m = l.margin();
        const QRect area = l.contentsRect().adjusted(m, m, -m, -m);
        const QFontMetrics fm = l.fontMetrics();
        if (!l.wordWrap() && !l.text().contains(u'\n')) {
            line(l, l.text(), area, l.alignment(), fm);
            return;
        }
        // Wrapped or multi-line text is measured as a block: boundingRect with TextWordWrap gives
        // the room the whole text needs at this width.
        const QRect needed = fm.boundingRect(area, int(l.alignment()) | Qt::TextWordWrap, l.text());
        if (needed.height() > area.height() || needed.width() > area.width())
            fault(l, l.text(), QStringLiteral("needs %1x%2 px, has %3x%4").arg(needed.width()).arg(needed.height())
                                   .arg(area.width()).arg(area.height()));
        keep(l, l.text(), needed.intersected(area));
    }

    void button(const QAbstractButton& b)
    {
        const QString text = withoutMnemonic(b.text());
        if (text.isEmpty())
            return;
        QStyleOptionButton option;
        // The option is filled as the style would fill it for painting, so subElementRect returns
        // the same contents box the button draws its label in.
        option.initFrom(&b);
        option.text = text;
        option.icon = b.icon();
        option.iconSize = b.iconSize();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(&b))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(&b))
            contents = QStyle::SE_RadioButtonContents;
        else if (auto* push = qobject_cast<const QPushButton*>(&b); push && (push->autoDefault() || push->isDefault()))
            option.features |= QStyleOptionButton::AutoDefaultButton;
        QRect area = b.style()->subElementRect(contents, &option, &b);
        if (qobject_cast<const QToolButton*>(&b))
            area = b.rect().adjusted(2, 1, -2, -1);
        const bool pushLike = contents == QStyle::SE_PushButtonContents;
        if (!option.icon.isNull() && pushLike)
            area.adjust(option.iconSize.width() + 4, 0, 0, 0);
        line(b, text, area, pushLike ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter, b.fontMetrics());
    }

    void field(const QLineEdit& e)
    {
        const int frame = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &e) : 0;
        const QMargins margins = e.textMargins();
        // Qt's line edit keeps 2 pixels across and 1 down clear of its text.
        const QRect area = e.rect()
                               .adjusted(frame, frame, -frame, -frame)
                               .adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom())
                               .adjusted(2, 1, -2, -1);
        // displayText is used so a password field is measured by the characters it shows.
        line(e, e.displayText(), area, e.alignment() | Qt::AlignVCenter, e.fontMetrics());
    }

    void textBox(const QAbstractScrollArea& box, const QString& text)
    {
        if (text.isEmpty())
            return;
        // The text reaches down to its last line's bottom: for a plain text
        // box, where the cursor at its end is drawn; for a rich one, as far
        // as it would scroll.
        QRect area = box.viewport()->geometry();
        // Without a plain text box, the text is taken to reach as far down as the scroll bar could
        // move the view: the viewport height plus the scroll maximum.
        int bottom = area.height() + box.verticalScrollBar()->maximum();
        if (auto* plain = qobject_cast<const QPlainTextEdit*>(&box)) {
            QTextCursor end(plain->document());
            end.movePosition(QTextCursor::End);
            // The bottom of the cursor at the document's end is its last line's bottom; adding the
            // document margin gives the room a box needs to show it without scrolling.
            bottom = plain->cursorRect(end).bottom() + 1 + int(plain->document()->documentMargin());
        }
        // A box already scrolled down hides its first lines, so that counts as not fitting even
        // when the bottom is within the box.
        if (box.verticalScrollBar()->value() > 0 || bottom > area.height())
            fault(box, text, QStringLiteral("its text goes on below the box: to %1 px in %2").arg(bottom).arg(area.height()));
        area.setHeight(std::min(area.height(), bottom));
        keep(box, text, area);
    }

    void fixedPitch(const FixedPitchText& t)
    {
        const QFontMetrics fm = t.fontMetrics();
        const QRect area = t.contentsRect();
        const QStringList lines = fixedPitchLines(t.text(), t.columns());
        if (lines.size() * fm.height() > area.height())
            fault(t, t.text(), QStringLiteral("%1 lines of %2 px in %3 px").arg(lines.size()).arg(fm.height()).arg(area.height()));
        // A cell is half the advance of the character 0x4e2d, and at least 1 px so the comparison
        // below is defined; with a 14 px advance, a cell is 7 px.
        const int cell = qMax(1, fm.horizontalAdvance(QChar(0x4e2d)) / 2);
        for (QChar c : t.text()) {
            // Characters above 0x7f take two cells and others one, as fixedPitchLines lays them
            // out; spaces are skipped since they have no ink.
            const int cells = c.unicode() > 0x7f ? 2 : 1;
            if (!c.isSpace() && t.drawnWidth(c) > cells * cell)
                fault(t, QString(c), QStringLiteral("%1 px wide in a cell of %2").arg(t.drawnWidth(c)).arg(cells * cell));
        }
        keep(t, t.text(), area.intersected(QRect(area.topLeft(), QSize(area.width(), int(lines.size()) * fm.height()))));
    }

    void list(const QListWidget& l)
    {
        const QFontMetrics fm = l.fontMetrics();
        for (int i = 0; i < l.count(); ++i) {
            const QRect row = l.visualItemRect(l.item(i));
            // Rows not yet laid out give an invalid rectangle and are skipped rather than reported
            // as zero high.
            if (row.isValid() && row.height() < fm.height())
                fault(l, l.item(i)->text(), QStringLiteral("a row of %1 px for a line of %2").arg(row.height()).arg(fm.height()));
        }
    }

    void check(const QWidget& w)
    {
        // The first class that matches wins; a widget of none of these classes is not measured.
        if (auto* l = qobject_cast<const QLabel*>(&w))
            label(*l);
        else if (auto* b = qobject_cast<const QAbstractButton*>(&w))
            button(*b);
        else if (auto* e = qobject_cast<const QLineEdit*>(&w))
            field(*e);
        else if (auto* p = qobject_cast<const QPlainTextEdit*>(&w))
            textBox(*p, p->toPlainText());
        else if (auto* t = qobject_cast<const QTextEdit*>(&w))
            textBox(*t, t->toPlainText());
        else if (auto* f = qobject_cast<const FixedPitchText*>(&w))
            fixedPitch(*f);
        else if (auto* l = qobject_cast<const QListWidget*>(&w))
            list(*l);
    }

    // Texts of two controls may not meet; a control's own parts (a frame and
    // the box inside it) may.
    void overlaps()
    {
        const auto& texts = result.texts;
        for (qsizetype i = 0; i < texts.size(); ++i)
            for (qsizetype j = i + 1; j < texts.size(); ++j) {
                const auto& a = texts[i];
                const auto& b = texts[j];
                // A control's text may meet that of its own ancestors or descendants, such as a
                // frame around its box, so those pairs are skipped, as are texts with nothing
                // visible.
                if (a.place.isEmpty() || b.place.isEmpty() || a.widget->isAncestorOf(b.widget)
                    || b.widget->isAncestorOf(a.widget))
                    continue;
                // Side by side they need a gap of two pixels; one above the other, none.
                if (a.place.adjusted(-2, 1, 2, -1).intersects(b.place))
                    result.faults << QStringLiteral("%1 at %2,%3 %4x%5 meets %6 at %7,%8 %9x%10")
                                         .arg(a.control).arg(a.place.x()).arg(a.place.y()).arg(a.place.width())
                                         .arg(a.place.height()).arg(b.control).arg(b.place.x()).arg(b.place.y())
                                         .arg(b.place.width()).arg(b.place.height());
            }
    }
};

} // namespace

TextFit TextFit::of(const QWidget& window)
{
    // The window itself is checked too, since findChildren returns only its descendants.
    Checker checker{window, {}};
    checker.check(window);
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // Hidden controls, separate windows, and controls clipped away entirely by their parents
        // show no text in this window.
        if (!w->isVisibleTo(&window) || w->isWindow() || seenArea(*w, window).isEmpty())
            continue;
        checker.check(*w);
    }
    checker.overlaps();
    return checker.result;
}
