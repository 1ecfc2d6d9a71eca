#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPlainTextEdit;

// A fixed information window opened from the main window's menu. It is not
// modal: while it is open the main window is disabled (its timers and the
// playback go on), and closing it, by its button or its close box, enables
// the main window again and hands it the activation, which puts the focus
// and the lamp back.
class InfoWindow : public QDialog {
    Q_OBJECT
public:
    InfoWindow(QWidget& mainWindow, const QString& caption, const QSize& clientTwips);

    // Esc closes the window like its button, not merely hides it.
    void reject() override { close(); }

protected:
    void closeEvent(QCloseEvent* event) override;

    // Twips to pixels, 15 to a pixel, as the design's places are given.
    static QRect twips(int left, int top, int width, int height);
    // A read-only multi-line text box at a place given in twips.
    QPlainTextEdit* textBox(QWidget* parent, const QString& text, const QRect& place);
    // A label that fits its text, placed by its top-left corner in twips.
    QLabel* label(const QString& text, int left, int top, const QColor& colour = QColor());

private:
    QPointer<QWidget> m_main;
};
