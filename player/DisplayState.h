#pragma once

#include "PlayerView.h"

#include <QDebug>
#include <QString>

#include <array>
#include <optional>

// What the player shows in each of its states: the status text, the lamp,
// which buttons respond, and the button the space bar presses (the focus).
// The operations of the engine name the state they enter; this table is the
// one place that says what each state looks like.
enum class DisplayState {
    Idle,           // started, nothing opened yet
    Playing,        // a recording started from its beginning
    PlayingResumed, // playing on after a repeat was left, or after a pause
    Repeating,      // a stretch entered repeat
    RepeatResumed,  // repeating again after a pause inside the stretch
    Paused,
    Stopped,
};

struct DisplayRow {
    // Null where the state leaves the text as it was.
    const char* status;
    // Empty where the state leaves the lamp as it was.
    std::optional<Lamp> lamp;
    // Per button, in PlayerButton order: on, off, or as it was.
    enum Enabled : char { Off, On, Keep };
    std::array<Enabled, kPlayerButtonCount> buttons;
    PlayerButton focus;
};

const DisplayRow& displayRow(DisplayState state);

QDebug operator<<(QDebug debug, DisplayState state);
