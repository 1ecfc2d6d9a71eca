#pragma once

#include "SecondaryWindow.h"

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
};
