#pragma once

#include "DeviceOutput.h"
#include "RepeatWitness.h"
#include "WindowRig.h"

#include <QLabel>
#include <QPushButton>

#include <chrono>

// The main window on the real sound device, driven by keys, with a log of
// every button it pressed and the engine's state after it, for RepeatWitness.
struct KeyedWindow {
    using Clock = SoundServer::Clock;

    WindowRig rig{CaptureOutput::AsFastAsFed, [] { return std::make_unique<DeviceOutput>(); }};
    MainWindow& window = *rig.window;
    Engine& engine = rig.engine();
    std::vector<PlayerAction> actions;
    Clock::time_point pressed = Clock::now();
    Engine::RepeatState repeatBefore = Engine::RepeatState::Idle;

    KeyedWindow()
    {
        // Every button but open and exit, and the access key that stands for it, logs what it ran.
        QList<QPair<QPushButton*, PlayerButton>> buttons;
        for (int i = 0; i < kPlayerButtonCount; ++i) {
            const PlayerButton command = PlayerButton(i);
            if (command == PlayerButton::Open || command == PlayerButton::Exit)
                continue;
            buttons << qMakePair(window.button(command), command);
            if (QPushButton* key = window.accessKey(command))
                buttons << qMakePair(key, command);
        }
        for (const auto& [button, command] : buttons) {
            QObject::connect(button, &QPushButton::pressed, button, [this] {
                pressed = Clock::now();
                repeatBefore = engine.repeatState();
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
        actions.push_back({down, Clock::now(), PlayerButton::Play, Engine::RepeatState::Idle, engine.repeatState(),
                           engine.segmentStart(), engine.segmentEnd(), engine.pausePosition()});
    }

    qint64 position() const
    {
        return engine.playerKind() == Engine::PlayerKind::Wave ? window.waveDevice->Position() : window.streamPlayer->position();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        pressed = Clock::now();
        repeatBefore = engine.repeatState();
        rig.key(key, modifiers);
        if (modifiers & Qt::AltModifier) // its button clicked as the key went down; the presses stay as far apart as ever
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
        window.playListAction->trigger();
        const bool wave = engine.playerKind() == Engine::PlayerKind::Wave;
        return waitFor([&] {
            if (wave)
                return window.fileLabel->text() == lastEntry && window.waveDevice->Position() == window.waveDevice->Length();
            return window.statusLabel->text() == QStringLiteral("停止播放");
        }, limitMs);
    }

private:
    void record(PlayerButton command)
    {
        actions.push_back({pressed, Clock::now(), command, repeatBefore, engine.repeatState(), engine.segmentStart(),
                           engine.segmentEnd(), engine.pausePosition()});
    }
};
