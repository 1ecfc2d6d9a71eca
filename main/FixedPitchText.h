#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

// The lines a text box of a fixed-pitch Chinese font shows for `text` when it
// is `columns` half-width cells wide: a Chinese character takes two cells,
// every other character one. A line breaks where the next character no
// longer fits; a space that does not fit begins the next line, so a long run
// of spaces carries over and indents it (the hot-key table relies on this to
// stand in two columns); any other character moves to the next line together
// with the word it belongs to.
QStringList fixedPitchLines(const QString& text, int columns);

// A read-only text box that draws its text on that grid of half-width cells,
// in a fixed-pitch CJK font where one is installed. A glyph wider than its
// cells (a proportional font's "A" or ">" is wider than half a Chinese
// character) is drawn narrower to fit them, so that it never runs into the next.
class FixedPitchText : public QFrame {
    Q_OBJECT
public:
    explicit FixedPitchText(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    // Half-width cells across the box at its present width and font.
    int columns() const;
    // The box's height that shows all its lines at its present width.
    int heightForText() const;
    // How wide a character is drawn: its glyph's width, or its cells' where
    // the glyph is wider (it is drawn narrower, never into the next cell).
    int drawnWidth(QChar c) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int cellWidth() const;
    QString m_text;
};
