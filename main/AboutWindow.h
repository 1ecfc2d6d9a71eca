#pragma once

#include "InfoWindow.h"

class QPushButton;

// The About window: the program's icon and name, what it is for, and the
// author's addresses.
class AboutWindow : public InfoWindow {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget& mainWindow);

    QLabel* iconImage;
    QLabel* titleLabel;
    QPlainTextEdit* purposeText;
    QPushButton* closeButton;
    QLabel *mailCaption, *mailLabel, *webCaption, *webLabel;
};
