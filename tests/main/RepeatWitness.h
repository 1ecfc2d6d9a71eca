#pragma once

#include "Engine.h"
#include "HeardRuns.h"
#include "PlayerView.h"
#include "SoundServer.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the learner did to the player, as the engine saw it: one entry for
// each command the main window ran.
struct PlayerAction {
    SoundServer::Clock::time_point pressed; // the key went down
    SoundServer::Clock::time_point done;    // the engine had run the command
    PlayerButton command = PlayerButton::Play; // access keys counted as their buttons
    Engine::RepeatState repeatBefore = Engine::RepeatState::Idle;
    Engine::RepeatState repeatAfter = Engine::RepeatState::Idle;
    // The engine's fields after the command, in milliseconds.
    double segmentStart = 0;
    double segmentEnd = 0;
    double pausePosition = 0;
};

// What a listener heard, held against what the learner did. Faults are
// written in words; the figures are kept for the summary.
struct RepeatWitness {
    QStringList faults;
    std::vector<double> markErrorsMs;  // the mark minus the sample heard at the press
    std::vector<double> overshootsMs;  // how far past the mark a pass ran
    std::vector<double> firstOvershootsMs; // the same for the play going on after entering repeat
    std::vector<double> seamGapsMs;    // silence between the end of a pass and the next
    std::vector<double> resumeDelaysMs; // from a press that leaves repeat to the mark heard
    int passes = 0;
    int resumes = 0;
    int stutters = 0;

    // `runs` locate the sink's recording from its frame `firstFrame` on in
    // the recording played; `wave` tells the wave side (passes end exactly at
    // the mark) from the streaming side (at or past it: a pass that runs
    // more than `passLimitMs` past it is a fault; the figures tell the rest).
    void check(const std::vector<HeardRuns::Run>& runs, qint64 firstFrame, const SoundServer& server,
               const std::vector<PlayerAction>& actions, bool wave, int rate, double passLimitMs);
    QString summary() const;
    // The share of `values` at or below `limit`.
    static double share(const std::vector<double>& values, double limit);
};
