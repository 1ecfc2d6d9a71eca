#pragma once

#include "DeviceOutput.h"
#include "RepeatWitness.h"
#include "WindowRig.h"

#include <QLabel>
#include <QPushButton>

#include <chrono>

// The main window on the real sound device, driven by keys, with a log of
// every command it ran and the engine's fields after it, for RepeatWitness.
struct KeyedWindow {
    using Clock = SoundServer::Clock;

    WindowRig rig{CaptureOutput::AsFastAsFed, [] { return std::make_unique<DeviceOutput>(); }};
    MainWindow& window = *rig.window;
    Engine& engine = rig.engine();
    std::vector<PlayerAction> actions;
    Clock::time_point pressed = Clock::now();
    int repeatBefore = 0;

    KeyedWindow()
    {
        // Every button, and the accelerator that stands for it, logs what it ran.
        const QList<QPair<QPushButton*, int>> buttons = {
            {window.playButton, 1},  {window.repeatButton, 3},  {window.toEndButton, 4},  {window.pauseButton, 6},
            {window.continueButton, 7},  {window.forwardButton, 8},  {window.backButton, 9},  {window.stopButton, 10},
            {window.playKey, 1}, {window.toEndKey, 4}, {window.pauseKey, 6}, {window.continueKey, 7},
            {window.forwardKey, 8}, {window.backKey, 9}, {window.stopKey, 10}};
        for (const auto& [button, command] : buttons) {
            QObject::connect(button, &QPushButton::pressed, button, [this] {
                pressed = Clock::now();
                repeatBefore = engine.RepeatState;
            });
            QObject::connect(button, &QPushButton::clicked, button, [this, c = command] { record(c); });
        }
    }

    // Opens a recording the way a learner does first: space right after start-up.
    void open(const QString& path)
    {
        rig.dialogs.openAnswers << path;
        // The first sound can be heard before the key returns: the open
        // counts from the key going down.
        const Clock::time_point down = Clock::now();
        rig.key(Qt::Key_Space);
        actions.push_back({down, Clock::now(), 1, 0, engine.RepeatState, engine.SegmentStart, engine.SegmentEnd,
                           engine.PausePos});
    }

    qint64 position() const
    {
        return engine.PlayerKind == 1 ? window.waveDevice->Position() : window.streamPlayer->position();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        pressed = Clock::now();
        repeatBefore = engine.RepeatState;
        rig.key(key, modifiers);
        if (modifiers & Qt::AltModifier) // the access key clicks its button a moment later
            QTest::qWait(130);
    }

    // Waits until `condition` holds, polling every millisecond; false after `limitMs`.
    template <typename Condition> bool waitFor(Condition condition, int limitMs)
    {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(limitMs);
        while (!condition()) {
            if (Clock::now() > until)
                return false;
            QTest::qWait(1);
        }
        return true;
    }

    // Opens the voice list `list` (its last entry `lastEntry`) from the File
    // menu and waits until it has played to its end: the wave device at the
    // length of the last entry, the streaming player stopped. False after `limitMs`.
    bool playList(const QString& list, const QString& lastEntry, int limitMs)
    {
        rig.dialogs.openAnswers << list;
        window.a9->trigger();
        const bool wave = engine.PlayerKind == 1;
        return waitFor([&] {
            if (wave)
                return window.fileLabel->text() == lastEntry && window.waveDevice->Position() == window.waveDevice->Length();
            return window.statusLabel->text() == QStringLiteral("停止播放");
        }, limitMs);
    }

private:
    void record(int command)
    {
        actions.push_back({pressed, Clock::now(), command, repeatBefore, engine.RepeatState, engine.SegmentStart,
                           engine.SegmentEnd, engine.PausePos});
    }
};
