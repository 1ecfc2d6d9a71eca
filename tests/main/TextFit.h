#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

// Whether every text a window shows is shown whole: each label's, button's,
// check box's, field's and text box's text inside the part of its control
// that text is drawn in, and no two controls' texts on top of each other or
// touching side by side. Read from the fonts the controls really have, so a
// window is checked under whatever fonts and scale the test runs with.
struct TextFit {
    struct Text {
        QString control;   // class, object name and the start of the text
        QRect place;       // where its text is drawn, in the window's coordinates
        const QWidget* widget = nullptr;
    };
    QStringList faults; // each says which control and what does not fit
    QList<Text> texts;

    // Checks the window and every control shown in it (controls placed
    // outside the window's area, which nobody sees, are left out).
    static TextFit of(const QWidget& window);
};
