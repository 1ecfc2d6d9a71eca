#include "Engine.h"

#include "Dialogs.h"
#include "FormatPlayTime.h"
#include "MediaControls.h"
#include "PlayerView.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kEnd = QStringLiteral("end");
constexpr double kSkipStep = 30000;
constexpr double kEndLeadIn = 500;

// T enabled, F disabled, '-' unchanged; Command1 ... Command10.
const char* configuration(Engine::Buttons buttons)
{
    switch (buttons) {
    case Engine::Buttons::Play:
        return "TTTTTTFTTT";
    case Engine::Buttons::ResumedPlay:
        return "TTTTTTFTT-";
    case Engine::Buttons::RepeatEntered:
        return "---FFTFFF-";
    case Engine::Buttons::RepeatResumed:
        return "TTTFFTFFF-";
    case Engine::Buttons::Paused:
        return "F-FFFFTFF-";
    case Engine::Buttons::Stopped:
        return "TTFFTFFFF-";
    }
    return "----------";
}
} // namespace

Engine::Engine(PlayerView& view, WaveControl& wave, StreamControl& stream, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_view(view), m_wave(wave), m_stream(stream), m_dialogs(dialogs)
{
    PlayList[1] = kEnd;
    Timer1.setInterval(600);
    Timer2.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &Engine::RestartWaveStretch);
    connect(&Timer2, &QTimer::timeout, this, &Engine::FollowStream);
}

// ---- Dispatch -------------------------------------------------------------

void Engine::StartPlay() { PlayerKind == 1 ? StartPlayWave() : StartPlayStream(); }
void Engine::StopPlay() { PlayerKind == 1 ? StopPlayWave() : StopPlayStream(); }
void Engine::PausePlay() { PlayerKind == 1 ? PausePlayWave() : PausePlayStream(); }
void Engine::ContinuePlay() { PlayerKind == 1 ? ContinuePlayWave() : ContinuePlayStream(); }
void Engine::ToggleRepeat() { PlayerKind == 1 ? ToggleRepeatWave() : ToggleRepeatStream(); }
void Engine::SkipToEnd() { PlayerKind == 1 ? SkipToEndWave() : SkipToEndStream(); }
void Engine::SkipForward() { PlayerKind == 1 ? SkipForwardWave() : SkipForwardStream(); }
void Engine::SkipBack() { PlayerKind == 1 ? SkipBackWave() : SkipBackStream(); }

// ---- Display ----------------------------------------------------------------

void Engine::SetButtons(Buttons buttons)
{
    const char* states = configuration(buttons);
    for (int command = 1; command <= 10; ++command)
        if (states[command - 1] != '-')
            m_view.setButtonEnabled(command, states[command - 1] == 'T');
}

void Engine::Show(int lamp, const QString& status)
{
    m_view.showLamp(lamp);
    m_view.setStatusText(status);
}

// A length of 0 (not yet known, or an empty recording) shows an empty bar.
void Engine::SetSlider(qint64 position, qint64 length)
{
    const double ratio = length > 0 ? double(position) / double(length) : 0.0;
    m_view.setSliderValue(int(std::clamp(std::floor(ratio * 1000), 0.0, 1000.0)));
}

void Engine::ShowStopped()
{
    m_view.setSliderValue(0);
    m_view.showLamp(1);
    m_view.setStatusText(QStringLiteral("停止播放"));
    SetButtons(Buttons::Stopped);
    m_view.focusButton(1);
    m_view.setPositionText(QStringLiteral("00:00.0"));
    m_view.setLengthText(QStringLiteral("00:00.0"));
}

template <typename F> void Engine::WithWindowEnabled(F operation)
{
    if (m_view.isWindowEnabled())
        return operation();
    m_view.setWindowEnabled(true);
    operation();
    m_view.setWindowEnabled(false);
}

void Engine::StopTimers()
{
    Timer1.stop();
    Timer2.stop();
}

// ---- Failures ---------------------------------------------------------------

void Engine::ReportPlaybackFailure(const QString& path, const QString& reason)
{
    // A damaged file is reported when its playing has ended; by then a list
    // may have moved on to its next entry, which is left playing.
    const bool current = path == m_view.currentFile();
    // Show the stop before the box, so that nothing reads "正在播放..." over silence.
    if (current)
        WithWindowEnabled([this] { StopPlay(); });
    m_dialogs.notice(QStringLiteral("无法播放文件 %1\n%2").arg(path, reason), Dialogs::Icon::Error);
    // A list does not stall on an entry it cannot play: it goes on with the next.
    if (current)
        WithWindowEnabled([this] { AdvancePlayList(); });
}

bool Engine::OpenFailed(const QString& reason)
{
    if (reason.isEmpty())
        return false;
    ReportPlaybackFailure(m_view.currentFile(), reason);
    return true;
}

void Engine::ReportSoundUnavailable(const QString& reason)
{
    if (m_toldNoSound)
        return;
    m_toldNoSound = true;
    m_dialogs.notice(QStringLiteral("%1,听不到声音。\n复读机照常播放和复读,接上声音设备后重新打开文件即可听到。").arg(reason),
                     Dialogs::Icon::Information);
}

// ---- The wave device --------------------------------------------------------

bool Engine::ReopenWave(bool fullOpen)
{
    m_wave.Command(QStringLiteral("close"));
    if (fullOpen)
        m_wave.setDeviceType(QStringLiteral("WaveAudio"));
    m_wave.setFileName(m_view.currentFile());
    if (fullOpen)
        m_wave.setOptions(true, false, false);
    m_wave.Command(QStringLiteral("Open"));
    return !OpenFailed(m_wave.errorText());
}

void Engine::StartPlayWave()
{
    SegmentStart = SegmentEnd = 1.0;
    RepeatState = 1;
    Show(2, QStringLiteral("正在播放..."));
    SetButtons(Buttons::Play);
    Timer1.stop();
    if (!ReopenWave(true))
        return;
    // The next entry of a list follows this one without a gap.
    if (PlayList[PlayListNext] != kEnd)
        m_wave.cue(PlayList[PlayListNext], qint64(SegmentEnd));
    m_wave.setFrom(qint64(SegmentEnd));
    m_wave.Command(QStringLiteral("play"));
    m_view.setLengthText(FormatPlayTime(m_wave.Length()));
    m_view.setSliderMaximum(1000);
    m_view.focusButton(3);
}

void Engine::StopPlayWave()
{
    m_wave.Command(QStringLiteral("close"));
    Timer1.stop();
    ShowStopped();
}

void Engine::PausePlayWave()
{
    PausePos = double(m_wave.Position());
    // The device is closed, not paused; ContinuePlay reopens it at PausePos.
    m_wave.Command(QStringLiteral("close"));
    m_view.setStatusText(QStringLiteral("暂停..."));
    SetButtons(Buttons::Paused);
    m_view.focusButton(7);
}

void Engine::ContinuePlayWave()
{
    if (RepeatState == 2) {
        Show(3, QStringLiteral("正在复读..."));
        SetButtons(Buttons::RepeatResumed);
        Timer1.start();
        // The rest of the stretch; the repeat loop takes over at its end.
        if (!PlayWaveStretch(PausePos, true))
            return;
    } else {
        SegmentEnd = PausePos;
        if (!ResumeWaveAtSegmentEnd())
            return;
    }
    m_view.focusButton(3);
}

// Leaves repeat: both marks move to SegmentEnd and the device plays on from there to the end.
bool Engine::ResumeWaveAtSegmentEnd()
{
    Show(2, QStringLiteral("正在播放..."));
    SetButtons(Buttons::ResumedPlay);
    Timer1.stop();
    if (!ReopenWave(true))
        return false;
    PlayWaveFromSegmentEnd();
    return true;
}

void Engine::PlayWaveFromSegmentEnd()
{
    m_wave.setFrom(qint64(SegmentEnd));
    SegmentStart = SegmentEnd;
    m_wave.Command(QStringLiteral("play"));
}

// Plays from `from` to SegmentEnd. Reopening is set meanwhile, so that a
// repeat-loop tick arriving in between starts no second reopen.
bool Engine::PlayWaveStretch(double from, bool fullOpen)
{
    Reopening = true;
    const bool opened = ReopenWave(fullOpen);
    if (opened) {
        m_wave.setFrom(qint64(from));
        m_wave.setTo(qint64(SegmentEnd));
    }
    Reopening = false;
    if (opened)
        m_wave.Command(QStringLiteral("play"));
    return opened;
}

void Engine::ToggleRepeatWave()
{
    if (RepeatState == 1) {
        RepeatState = 2;
        Show(3, QStringLiteral("正在复读..."));
        SetButtons(Buttons::RepeatEntered);
        Timer1.start();
        SegmentEnd = double(m_wave.Position());
        if (!PlayWaveStretch(SegmentStart, true))
            return;
    } else {
        RepeatState = 1;
        if (!ResumeWaveAtSegmentEnd())
            return;
    }
    m_view.focusButton(3);
}

// Restarts the stretch once the device has stopped exactly at its end. A
// closed device (paused inside the loop) reports a position no mark equals.
void Engine::RestartWaveStretch()
{
    const qint64 position = m_wave.Position();
    if (position < 0 || double(position) != SegmentEnd || Reopening)
        return;
    SegmentEnd = double(position);
    PlayWaveStretch(SegmentStart, false);
}

// A skip that acts: both marks move to the target and play goes on from there.
void Engine::JumpWave(double target)
{
    SegmentEnd = target;
    RepeatState = 1;
    Timer1.stop();
    if (ReopenWave(true))
        PlayWaveFromSegmentEnd();
}

void Engine::SkipToEndWave()
{
    JumpWave(std::max(0.0, double(m_wave.Length()) - kEndLeadIn));
    m_view.focusButton(3);
}

void Engine::SkipForwardWave()
{
    const qint64 position = m_wave.Position();
    const qint64 length = m_wave.Length();
    if (double(length - position) > kSkipStep)
        JumpWave(double(position) + kSkipStep);
    m_view.focusButton(3);
}

void Engine::SkipBackWave()
{
    const qint64 position = m_wave.Position();
    if (double(position) > kSkipStep)
        JumpWave(double(position) - kSkipStep);
    m_view.focusButton(3);
}

void Engine::FollowWave()
{
    const qint64 length = m_wave.Length();
    const qint64 position = m_wave.Position();
    if (position == length && PlayList[PlayListNext] != kEnd) {
        WithWindowEnabled([this] { AdvancePlayList(); });
        return;
    }
    m_view.setPositionText(FormatPlayTime(position));
    SetSlider(position, m_wave.Length());
}

// ---- The streaming player ---------------------------------------------------

void Engine::StartPlayStream()
{
    SegmentStart = SegmentEnd = 1.0;
    RepeatState = 1;
    RealPhase = 1;
    Show(2, QStringLiteral("正在播放..."));
    SetButtons(Buttons::Play);
    m_stream.setSource(m_view.currentFile());
    // The next entry of a list follows this one without a gap.
    if (PlayList[PlayListNext] != kEnd)
        m_stream.cue(PlayList[PlayListNext]);
    m_stream.play();
    if (OpenFailed(m_stream.errorText()))
        return;
    Timer2.start();
    m_view.setLengthText(FormatPlayTime(m_stream.length()));
    m_view.setSliderMaximum(1000);
    m_view.focusButton(3);
}

void Engine::StopPlayStream()
{
    m_stream.stop();
    Timer2.stop();
    ShowStopped();
}

void Engine::PausePlayStream()
{
    m_stream.pause();
    m_view.setStatusText(QStringLiteral("暂停..."));
    SetButtons(Buttons::Paused);
    m_view.focusButton(7);
}

void Engine::ContinuePlayStream()
{
    if (RepeatState == 2) {
        Show(3, QStringLiteral("正在复读..."));
        SetButtons(Buttons::RepeatResumed);
    } else {
        Show(2, QStringLiteral("正在播放..."));
        SetButtons(Buttons::ResumedPlay);
    }
    m_stream.play();
    m_view.focusButton(3);
}

// The player itself loops the stretch on the audio thread: from the press
// on, passes from SegmentStart to the mark follow each other without a gap,
// each ending exactly on the mark.
void Engine::ToggleRepeatStream()
{
    if (RepeatState == 1) {
        SegmentEnd = double(m_stream.position());
        RepeatState = 2;
        m_stream.repeat(qint64(SegmentStart), qint64(SegmentEnd));
        Show(3, QStringLiteral("正在复读..."));
        SetButtons(Buttons::RepeatEntered);
    } else {
        SegmentStart = SegmentEnd;
        m_stream.seek(qint64(SegmentEnd));
        RepeatState = 1;
        Show(2, QStringLiteral("正在播放..."));
        SetButtons(Buttons::ResumedPlay);
    }
    m_view.focusButton(3);
}

void Engine::JumpStream(double target)
{
    SegmentEnd = target;
    SegmentStart = SegmentEnd;
    RepeatState = 1;
    m_stream.seek(qint64(SegmentEnd));
}

void Engine::SkipToEndStream()
{
    JumpStream(std::max(0.0, double(m_stream.length()) - kEndLeadIn));
    m_view.focusButton(3);
}

// Without looking at the length: a target past the end ends the clip.
void Engine::SkipForwardStream()
{
    JumpStream(double(m_stream.position()) + kSkipStep);
    m_view.focusButton(3);
}

void Engine::SkipBackStream()
{
    const qint64 position = m_stream.position();
    if (double(position) > kSkipStep)
        JumpStream(double(position) - kSkipStep);
    m_view.focusButton(3);
}

void Engine::StreamEnded()
{
    FollowStream();
}

void Engine::FollowStream()
{
    m_view.setPositionText(FormatPlayTime(m_stream.position()));
    // Early positions of 100 ms or less never count as the end of the clip:
    // RealPhase turns 2 only once the position has passed 100 ms.
    const qint64 position = m_stream.position();
    if (position > 100) {
        SetSlider(position, m_stream.length());
        if (RealPhase == 1)
            RealPhase = 2;
    } else {
        m_view.setLengthText(FormatPlayTime(m_stream.length()));
    }
    if (m_stream.position() == 0 && PlayList[PlayListNext] != kEnd && RealPhase == 2)
        WithWindowEnabled([this] { AdvancePlayList(); });
    if (m_stream.position() == 0 && PlayList[PlayListNext] == kEnd && RealPhase == 2)
        WithWindowEnabled([this] { StopPlay(); });
}

// ---- Lists --------------------------------------------------------------------

bool Engine::AdvancePlayList()
{
    if (PlayList[PlayListNext] == kEnd)
        return false;
    m_view.setCurrentFile(PlayList[PlayListNext]);
    PlayListNext += 1;
    StartPlay();
    return true;
}
