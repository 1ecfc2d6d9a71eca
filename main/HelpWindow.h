#pragma once

#include "InfoWindow.h"

class FixedPitchText;
class QFrame;
class QPushButton;

// The Help window: what the program is for, how the space bar repeats, the
// hot keys, and the formats it plays.
class HelpWindow : public InfoWindow {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget& mainWindow);

    QFrame* introFrame;
    QPlainTextEdit* purposeText;
    QPlainTextEdit* repeatText;
    FixedPitchText* hotKeysText;
    QPlainTextEdit* formatsText;
    QPushButton* closeButton;
    QLabel *mailCaption, *mailLabel;
};
