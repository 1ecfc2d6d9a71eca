#pragma once

#include "InfoWindow.h"

class QPushButton;

// The About window: the program's icon and name, what it is for, and the
// author's addresses.
class AboutWindow : public InfoWindow {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget& mainWindow);

    QLabel* Image1;
    QLabel* Label1;
    QPlainTextEdit* Text1;
    QPushButton* Command1;
    QLabel *Label3, *Label4, *Label5, *Label6;
};
