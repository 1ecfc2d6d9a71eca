#pragma once

#include "AssembleWindow.h"
#include "CaptureOutput.h"
#include "Engine.h"
#include "EngineFakes.h"
#include "StreamPlayer.h"
#include "WaveDevice.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>

// A main window in a temporary program folder, with scripted dialogs, a
// clock set to 2026-12-12, a launcher that records, and capture outputs in
// place of the sound device.
struct WindowRig {
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    FixedClock clock;
    RecordedLauncher launcher;
    std::shared_ptr<CaptureRecording> recording = std::make_shared<CaptureRecording>();
    CaptureOutput::Pace pace;
    std::unique_ptr<MainWindow> window;

    // `prepare` may put files into the program folder before the window starts.
    explicit WindowRig(CaptureOutput::Pace outputPace = CaptureOutput::AsFastAsFed,
                       MainWindow::AudioOutputFactory outputs = {},
                       const std::function<void(const QString& folder)>& prepare = {})
        : pace(outputPace)
    {
        if (prepare)
            prepare(folder.path());
        if (!outputs)
            outputs = [this] { return std::make_unique<CaptureOutput>(pace, recording); };
        window = assembleMainWindow(folder.path(), {dialogs, clock, launcher, outputs});
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    Engine& engine() { return window->engine(); }
    QWidget* focus() const { return QApplication::focusWidget(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }
    // Alt with a letter, which clicks its button as the key goes down, and a
    // moment for what the button started.
    void alt(Qt::Key letter)
    {
        key(letter, Qt::AltModifier);
        QTest::qWait(150);
    }
};
