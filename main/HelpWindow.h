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

    QFrame* Picture1;
    QPlainTextEdit* Text1;
    QPlainTextEdit* Text2;
    FixedPitchText* Text3;
    QPlainTextEdit* Text5;
    QPushButton* Command1;
    QLabel *Label3, *Label4;
};
