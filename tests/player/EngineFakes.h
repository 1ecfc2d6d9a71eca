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
    bool open = false;
    QString failingFile; // opening this file fails

    void Command(const QString& command) override
    {
        log << command;
        if (command == "close")
            open = false;
        if (command == "Open")
            open = fileName != failingFile;
    }
    void setDeviceType(const QString& type) override { log << "DeviceType=" + type; }
    void setFileName(const QString& path) override
    {
        fileName = path;
        log << "FileName=" + path;
    }
    void setOptions(bool, bool, bool) override { log << "Options"; }
    void setWaveSelected(bool) override {}
    void setFrom(qint64 ms) override { log << QString("From=%1").arg(ms); }
    void setTo(qint64 ms) override { log << QString("To=%1").arg(ms); }
    void cue(const QString& path, qint64 fromMs) override { log << QString("cue=%1@%2").arg(path).arg(fromMs); }
    qint64 Length() const override { return open ? length : 0; }
    qint64 Position() const override { return open ? position : -1; }
    QString errorText() const override { return fileName == failingFile && !failingFile.isEmpty() ? "文件不存在" : ""; }

    QString fileName;
    // The commands since the last call, joined: "close Open From=1 play".
    QString take()
    {
        QStringList kept;
        for (const QString& entry : log)
            if (!entry.startsWith("DeviceType") && !entry.startsWith("FileName") && entry != "Options")
                kept << entry;
        log.clear();
        return kept.join(' ');
    }
};

struct FakeStream : StreamControl {
    QStringList log;
    qint64 position_ = 0;
    qint64 length_ = 60000;
    QString source;
    QString failingFile;

    void setSource(const QString& path) override { source = path; }
    void cue(const QString& path) override { log << "cue=" + path; }
    void play() override { log << "play"; }
    void stop() override { log << "stop"; }
    void pause() override { log << "pause"; }
    void seek(qint64 ms) override { log << QString("seek=%1").arg(ms); }
    void repeat(qint64 from, qint64 to) override { log << QString("repeat=%1-%2").arg(from).arg(to); }
    qint64 position() const override { return position_; }
    qint64 length() const override { return length_; }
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
    QString status = "等待播放", positionText = "00:00.0", lengthText = "00:00.0", file;
    int slider = 0, sliderMaximum = 1000, lamp = 1, focus = 5;
    bool enabled[11] = {false, false, true, false, false, true, false, false, false, false, false};
    bool windowEnabled = true;
    bool focusedWhileDisabled = false;

    void setStatusText(const QString& text) override { status = text; }
    void setPositionText(const QString& text) override { positionText = text; }
    void setLengthText(const QString& text) override { lengthText = text; }
    void setSliderValue(int value) override { slider = value; }
    void setSliderMaximum(int maximum) override { sliderMaximum = maximum; }
    void showLamp(int picture) override { lamp = picture; }
    void setButtonEnabled(int command, bool on) override { enabled[command] = on; }
    bool isButtonEnabled(int command) const override { return enabled[command]; }
    void focusButton(int command) override
    {
        focus = command;
        focusedWhileDisabled |= !windowEnabled;
    }
    QString currentFile() const override { return file; }
    void setCurrentFile(const QString& path) override { file = path; }
    bool isWindowEnabled() const override { return windowEnabled; }
    void setWindowEnabled(bool on) override { windowEnabled = on; }

    // Command1 ... Command10 as T and F.
    QString buttons() const
    {
        QString out;
        for (int i = 1; i <= 10; ++i)
            out += enabled[i] ? 'T' : 'F';
        return out;
    }
};
