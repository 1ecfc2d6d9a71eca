#pragma once

#include <QString>

// What the engine shows, and where it puts the keyboard focus. The main
// window implements it; the engine's tests record it.
//
// Buttons are numbered as on the window, 1 to 10 (Command1 ... Command10);
// enabling one enables the accelerator key that stands for it as well.
class PlayerView {
public:
    virtual ~PlayerView() = default;

    virtual void setStatusText(const QString& text) = 0;   // Label1
    virtual void setPositionText(const QString& text) = 0; // Label6
    virtual void setLengthText(const QString& text) = 0;   // Label7
    virtual void setSliderValue(int value) = 0;
    virtual void setSliderMaximum(int maximum) = 0;
    // 1 blue (stopped or idle), 2 green (playing), 3 red (repeating); exactly one shows.
    virtual void showLamp(int picture) = 0;
    virtual void setButtonEnabled(int command, bool enabled) = 0;
    virtual bool isButtonEnabled(int command) const = 0;
    virtual void focusButton(int command) = 0;

    // The current recording's full path (Label2).
    virtual QString currentFile() const = 0;
    virtual void setCurrentFile(const QString& path) = 0;

    // While another window of the program is open the main window is disabled.
    virtual bool isWindowEnabled() const = 0;
    virtual void setWindowEnabled(bool enabled) = 0;
};
