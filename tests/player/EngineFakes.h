/*
 * Fakes that stand in for the wave device, the stream player and the window, so that the engine
 * tests can run without sound or widgets. The two player fakes write each command they get into a
 * string log, and tests read it back with take(). They also let the test set the position, the
 * length and a file that fails to open. RecordingView keeps the last value shown for each display
 * item, so a test can compare the whole display after a script.
 */
#pragma once

#include "SeamFakes.h"
#include "MediaControls.h"
#include "PlayerView.h"

#include <QStringList>

// The wave device as a log of what the engine told it, with a position the
// test sets. Like the real one, a closed device reports position -1.
struct FakeWave : WaveControl {
    QStringList log;
    qint64 position = 0;
    qint64 length = 60000;
    // Length, Position and isRepeating all check isOpen, so a closed device reports length 0 and
    // is never repeating.
    bool isOpen = false;
    QString failingFile; // opening this file fails
    int speed = 100;

    void open() override
    {
        log << "open";
        // The device stays closed only when the file set before opening is failingFile; Position
        // then gives -1 and errorText gives a message.
        isOpen = fileName != failingFile;
    }
    void close() override
    {
        log << "close";
        // repeating is left as it was, but isRepeating still answers false until the device is
        // opened again.
        isOpen = false;
    }
    void play() override { log << "play"; }
    void setFileName(const QString& path) override { fileName = path; }
    void setFrom(qint64 ms) override { log << QString("From=%1").arg(ms); }
    void setTo(qint64 ms) override { log << QString("To=%1").arg(ms); }
    void cue(const QString& path, qint64 fromMs) override { log << QString("cue=%1@%2").arg(path).arg(fromMs); }
    void setSpeed(int percent) override { speed = percent; }
    void setRepeatPlan(int pauseMs, int passes) override { log << QString("plan=%1/%2").arg(pauseMs).arg(passes); }
    void repeatStretch(qint64 startAtMs, int passesHeard) override
    {
        log << QString("repeat@%1+%2").arg(startAtMs).arg(passesHeard);
        // The flag stays set until the test clears it, as the script step "ranout" does.
        repeating = true;
    }
    bool isRepeating() const override { return isOpen && repeating; }
    void moveStretch(qint64 fromMs, qint64 toMs) override { log << QString("move=%1-%2").arg(fromMs).arg(toMs); }
    // The offset is added to the sound heard, e.g. 10000 heard with offset -180 gives a mark at
    // 9820.
    qint64 markInPause(qint64 heardMs) const override { return heardMs + pauseOffset; }
    qint64 pauseOffset = 0; // where the pause lies from the sound heard
    int passesHeard() const override { return passes; }
    bool repeating = false; // the test ends the loop as the passes run out
    int passes = 0;
    qint64 Length() const override { return isOpen ? length : 0; }
    qint64 Position() const override { return isOpen ? position : -1; }
    QString errorText() const override { return fileName == failingFile && !failingFile.isEmpty() ? "文件不存在" : ""; }

    QString fileName;
    // The commands since the last call, joined: "close open From=1 play".
    QString take()
    {
        const QString all = log.join(' ');
        log.clear();
        return all;
    }
};

// Like FakeWave, but it has no open or close, so position and length are reported at all times and
// repeating needs no open device.
struct FakeStream : StreamControl {
    QStringList log;
    // The trailing underscore keeps the field apart from the position() method.
    qint64 position_ = 0;
    qint64 length_ = 60000;
    QString source;
    QString failingFile;
    int speed = 100;

    void setSource(const QString& path) override { source = path; }
    void cue(const QString& path) override { log << "cue=" + path; }
    void play() override { log << "play"; }
    void stop() override { log << "stop"; }
    void pause() override { log << "pause"; }
    void seek(qint64 ms) override { log << QString("seek=%1").arg(ms); }
    void repeat(qint64 from, qint64 to) override
    {
        log << QString("repeat=%1-%2").arg(from).arg(to);
        repeating = true;
    }
    void setSpeed(int percent) override { speed = percent; }
    void setRepeatPlan(int pauseMs, int passes) override { log << QString("plan=%1/%2").arg(pauseMs).arg(passes); }
    bool isRepeating() const override { return repeating; }
    void moveRepeat(qint64 fromMs, qint64 toMs) override { log << QString("move=%1-%2").arg(fromMs).arg(toMs); }
    qint64 markInPause(qint64 heardMs) const override { return heardMs + pauseOffset; }
    qint64 pauseOffset = 0;
    bool repeating = false;
    qint64 position() const override { return position_; }
    qint64 length() const override { return length_; }
    // A message appears only while the failing file is the source.
    QString errorText() const override { return source == failingFile && !failingFile.isEmpty() ? "文件不存在" : ""; }

    QString take()
    {
        const QString all = log.join(' ');
        log.clear();
        return all;
    }
};

// Everything the engine shows.
struct RecordingView : PlayerView {
    // The starting values match what the window shows at start-up.
    QString status = "等待播放", positionText = "00:00.0", lengthText = "00:00.0", file;
    int slider = 0, sliderMaximum = 1000;
    Lamp lamp = Lamp::Blue;
    PlayerButton focus = PlayerButton::Open;
    // In PlayerButton order: exit and open, as after start-up.
    bool enabled[kPlayerButtonCount] = {false, true, false, false, true, false, false, false, false, false};
    bool windowEnabled = true;
    bool focusedWhileDisabled = false;

    void setStatusText(const QString& text) override { status = text; }
    void setPositionText(const QString& text) override { positionText = text; }
    void setLengthText(const QString& text) override { lengthText = text; }
    void setSliderValue(int value) override { slider = value; }
    void setSliderMaximum(int maximum) override { sliderMaximum = maximum; }
    void showLamp(Lamp shown) override { lamp = shown; }
    // The button's enum value is the index into enabled.
    void setButtonEnabled(PlayerButton button, bool on) override { enabled[size_t(button)] = on; }
    void focusButton(PlayerButton button) override
    {
        focus = button;
        // Once set, this flag stays set, so a test can check that the engine never moved the focus
        // while the window was disabled.
        focusedWhileDisabled |= !windowEnabled;
    }
    void showFile(const QString& path) override { file = path; }
    bool isWindowEnabled() const override { return windowEnabled; }
    void setWindowEnabled(bool on) override { windowEnabled = on; }

    // Enabled (T) or not (F), in PlayerButton order: play, exit, repeat, to
    // end, open, pause, continue, forward, back, stop.
    QString buttons() const
    {
        QString out;
        // One letter per button, e.g. "TTFFTFFFFT" after a stop.
        for (bool on : enabled)
            out += on ? 'T' : 'F';
        return out;
    }
};
