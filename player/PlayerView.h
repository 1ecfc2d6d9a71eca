#pragma once

#include <QString>

// The buttons of the player's top row, left to right as the learner reads
// their pictures' meaning. Enabling one enables the access key that stands
// for it as well (repeat has none: space presses it).
enum class PlayerButton { Play, Exit, Repeat, ToEnd, Open, Pause, Continue, Forward, Back, Stop };
constexpr int kPlayerButtonCount = 10;

// The state lamp: blue for stopped or idle, green for playing, red for repeating.
enum class Lamp { Blue, Green, Red };

// What the engine shows, and where it puts the keyboard focus. The main
// window implements it; the engine's tests record it.
class PlayerView {
public:
    virtual ~PlayerView() = default;

    virtual void setStatusText(const QString& text) = 0;
    virtual void setPositionText(const QString& text) = 0;
    virtual void setLengthText(const QString& text) = 0;
    virtual void setSliderValue(int value) = 0;
    virtual void setSliderMaximum(int maximum) = 0;
    // Exactly one lamp shows.
    virtual void showLamp(Lamp lamp) = 0;
    virtual void setButtonEnabled(PlayerButton button, bool enabled) = 0;
    virtual void focusButton(PlayerButton button) = 0;
    // The current recording's full path.
    virtual void showFile(const QString& path) = 0;

    // While another window of the program is open the main window is disabled.
    virtual bool isWindowEnabled() const = 0;
    virtual void setWindowEnabled(bool enabled) = 0;
};
