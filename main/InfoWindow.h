#pragma once

#include "SecondaryWindow.h"

class FixedPitchText;
class QLabel;
class QPlainTextEdit;

// A fixed information window opened from the main window's menu (About,
// Help): read, then closed by its button, its close box or Esc.
class InfoWindow : public SecondaryWindow {
    Q_OBJECT
public:
    InfoWindow(QWidget& mainWindow, const QString& caption, const QSize& clientTwips);

protected:
    // Esc closes the window like its button.
    void keyPressEvent(QKeyEvent* event) override;

    // A read-only multi-line text box at a place given in twips.
    QPlainTextEdit* textBox(QWidget* parent, const QString& text, const QRect& place);
    // A label that fits its text, placed by its top-left corner in twips.
    QLabel* label(const QString& text, int left, int top, const QColor& colour = QColor());
    // A label placed just after another on its line, with the room of a space between them.
    QLabel* labelAfter(QLabel* before, const QString& text, const QColor& colour = QColor());

    // Makes a text box, or the fixed-pitch key table, as tall as its whole
    // text needs (a CJK font's lines are taller than the design's): what
    // lies below it moves down, and the boxes around it and the window grow,
    // by as much.
    void showWhole(QPlainTextEdit* box);
    void showWhole(FixedPitchText* table);

private:
    void growBy(QWidget* grown, int extra);
};
