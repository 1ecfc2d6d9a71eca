#include "Engine.h"

#include "Dialogs.h"
#include "FormatPlayTime.h"
#include "MediaControls.h"
#include "PlayerLog.h"
#include "PlayerView.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kSkipStep = 30000;
constexpr double kEndLeadIn = 500;

// Only the last three characters decide, case and all: "WAV" goes to the stream player.
Engine::PlayerKind playerFor(const QString& path)
{
    return path.right(3) == QLatin1String("wav") ? Engine::PlayerKind::Wave : Engine::PlayerKind::Stream;
}
} // namespace

Engine::Engine(PlayerView& view, WaveControl& wave, StreamControl& stream, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_view(view), m_wave(wave), m_stream(stream), m_dialogs(dialogs)
{
    m_waveLoop.setInterval(600);
    m_streamFollow.setInterval(100);
    connect(&m_waveLoop, &QTimer::timeout, this, &Engine::RestartWaveStretch);
    connect(&m_streamFollow, &QTimer::timeout, this, &Engine::FollowStream);
}

// ---- Choosing what plays --------------------------------------------------

void Engine::ShowIdle() { Enter(DisplayState::Idle); }

void Engine::SelectRecording(const QString& path)
{
    qCDebug(playerLog).noquote() << "recording chosen:" << path;
    StopTimers();
    SetCurrentFile(path);
    m_playList.clear();
    m_kind = playerFor(path);
}

void Engine::SelectPlayList(const QStringList& entries)
{
    Q_ASSERT(!entries.isEmpty());
    qCDebug(playerLog).noquote() << "list chosen:" << entries.join(QStringLiteral(", "));
    StopTimers();
    m_playList.replace(entries);
    SetCurrentFile(m_playList.takeNext());
    m_kind = playerFor(m_currentFile);
}

void Engine::PlaySelected()
{
    if (m_kind == PlayerKind::Wave)
        m_stream.stop();
    else
        m_wave.close();
    StartPlay();
}

void Engine::ResumeLesson(double positionMs, double startMs, double endMs)
{
    if (m_repeat != RepeatState::PlayingOn)
        return; // the recording could not be opened
    const double length = double(m_kind == PlayerKind::Wave ? m_wave.Length() : m_stream.length());
    // A recording changed since may be shorter now.
    if (length > 0 && (positionMs >= length || endMs > length))
        return;
    qCDebug(playerLog) << "lesson picked up at" << positionMs << "in" << startMs << endMs;
    if (m_kind == PlayerKind::Wave)
        JumpWave(positionMs);
    else
        JumpStream(positionMs);
    m_segmentStart = std::min(startMs, endMs);
    m_segmentEnd = endMs;
    m_resumedStretch = startMs < endMs;
}

void Engine::SetCurrentFile(const QString& path)
{
    m_currentFile = path;
    m_view.showFile(path);
}

// ---- Dispatch -------------------------------------------------------------

void Engine::StartPlay() { m_kind == PlayerKind::Wave ? StartPlayWave() : StartPlayStream(); }
void Engine::StopPlay() { m_kind == PlayerKind::Wave ? StopPlayWave() : StopPlayStream(); }
void Engine::PausePlay() { m_kind == PlayerKind::Wave ? PausePlayWave() : PausePlayStream(); }
void Engine::ContinuePlay() { m_kind == PlayerKind::Wave ? ContinuePlayWave() : ContinuePlayStream(); }
void Engine::ToggleRepeat() { m_kind == PlayerKind::Wave ? ToggleRepeatWave() : ToggleRepeatStream(); }
void Engine::SkipToEnd() { m_kind == PlayerKind::Wave ? SkipToEndWave() : SkipToEndStream(); }
void Engine::SkipForward() { m_kind == PlayerKind::Wave ? SkipForwardWave() : SkipForwardStream(); }
void Engine::SkipBack() { m_kind == PlayerKind::Wave ? SkipBackWave() : SkipBackStream(); }

// ---- Display ----------------------------------------------------------------

void Engine::Enter(DisplayState state)
{
    // A picked-up stretch is for the next space only, not after a new play, a pause or a stop.
    if (state == DisplayState::Playing || state == DisplayState::Paused || state == DisplayState::Stopped)
        m_resumedStretch = false;
    qCDebug(playerLog) << "enters" << state << "on" << m_kind << "at" << m_segmentStart << m_segmentEnd;
    m_display = state;
    const DisplayRow& row = displayRow(state);
    if (row.lamp)
        m_view.showLamp(*row.lamp);
    if (row.status)
        m_view.setStatusText(QString::fromUtf8(row.status));
    for (int i = 0; i < kPlayerButtonCount; ++i)
        if (row.buttons[size_t(i)] != DisplayRow::Keep)
            m_view.setButtonEnabled(PlayerButton(i), row.buttons[size_t(i)] == DisplayRow::On);
    m_view.focusButton(row.focus);
}

void Engine::RestoreFocus() { m_view.focusButton(displayRow(m_display).focus); }

void Engine::RestoreLamp()
{
    if (displayRow(m_display).buttons[size_t(PlayerButton::Repeat)] == DisplayRow::Off)
        m_view.showLamp(Lamp::Blue);
    else
        m_view.showLamp(m_repeat == RepeatState::PlayingOn ? Lamp::Green : Lamp::Red);
}

// A length of 0 (not yet known, or an empty recording) shows an empty bar.
void Engine::SetSlider(qint64 position, qint64 length)
{
    const double ratio = length > 0 ? double(position) / double(length) : 0.0;
    m_view.setSliderValue(int(std::clamp(std::floor(ratio * 1000), 0.0, 1000.0)));
}

void Engine::ShowStopped()
{
    Enter(DisplayState::Stopped);
    m_view.setSliderValue(0);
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
    m_resumedStretch = false;
    m_waveLoop.stop();
    m_streamFollow.stop();
}

// ---- Failures ---------------------------------------------------------------

void Engine::ReportPlaybackFailure(const QString& path, const QString& reason)
{
    // A damaged file is reported when its playing has ended; by then a list
    // may have moved on to its next entry, which is left playing.
    const bool current = path == m_currentFile;
    qCWarning(playerLog).noquote() << "cannot play" << path << (current ? "(the current recording):" : "(played before):")
                                   << reason;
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
    ReportPlaybackFailure(m_currentFile, reason);
    return true;
}

void Engine::ReportSoundUnavailable(const QString& reason)
{
    qCWarning(playerLog).noquote() << "no sound:" << reason << (m_toldNoSound ? "(said before)" : "");
    if (m_toldNoSound)
        return;
    m_toldNoSound = true;
    m_dialogs.notice(QStringLiteral("%1,听不到声音。\n复读机照常播放和复读,接上声音设备后重新打开文件即可听到。").arg(reason),
                     Dialogs::Icon::Information);
}

void Engine::SetSpeed(int percent)
{
    m_speed = ListeningSpeed::snapped(percent);
    qCDebug(playerLog) << "speed" << m_speed;
    m_wave.setSpeed(m_speed);
    m_stream.setSpeed(m_speed);
}

void Engine::SetRepeatPause(int ms)
{
    m_pauseMs = std::max(0, ms);
    SendRepeatPlan();
}

void Engine::SetRepeatPasses(int passes)
{
    m_passes = std::max(0, passes);
    SendRepeatPlan();
}

void Engine::SetMarksInPauses(bool on) { m_marksInPauses = on; }

void Engine::SendRepeatPlan()
{
    qCDebug(playerLog) << "pause between passes" << m_pauseMs << "passes" << m_passes;
    m_wave.setRepeatPlan(m_pauseMs, m_passes);
    m_stream.setRepeatPlan(m_pauseMs, m_passes);
}

void Engine::PassesRanOut()
{
    qCDebug(playerLog) << "the passes ran out at" << m_segmentEnd;
    m_repeat = RepeatState::PlayingOn;
    m_segmentStart = m_segmentEnd;
    m_waveLoop.stop();
    Enter(DisplayState::PlayingResumed);
}

double Engine::MarkAt(double heard) const
{
    if (!m_marksInPauses)
        return heard;
    const double mark = double(m_kind == PlayerKind::Wave ? m_wave.markInPause(qint64(heard)) : m_stream.markInPause(qint64(heard)));
    // A stretch never ends before it starts.
    return mark > m_segmentStart ? mark : heard;
}

void Engine::MoveStretchEnd(int deltaMs)
{
    if (m_repeat != RepeatState::Repeating || m_display == DisplayState::Paused)
        return;
    const double length = double(m_kind == PlayerKind::Wave ? m_wave.Length() : m_stream.length());
    double end = m_segmentEnd + deltaMs;
    if (deltaMs < 0)
        end = std::min(m_segmentEnd, std::max(end, m_segmentStart + kShortestStretchMs));
    else
        end = std::max(m_segmentEnd, std::min(end, length));
    MoveStretch(m_segmentStart, end);
}

void Engine::MoveStretchStart(int deltaMs)
{
    if (m_repeat != RepeatState::Repeating || m_display == DisplayState::Paused)
        return;
    double start = m_segmentStart + deltaMs;
    if (deltaMs < 0)
        start = std::max(start, 0.0);
    else
        start = std::max(m_segmentStart, std::min(start, m_segmentEnd - kShortestStretchMs));
    MoveStretch(start, m_segmentEnd);
}

void Engine::MoveStretch(double start, double end)
{
    if (start == m_segmentStart && end == m_segmentEnd)
        return;
    qCDebug(playerLog) << "stretch moved to" << start << end;
    m_segmentStart = start;
    m_segmentEnd = end;
    // The engine's own wave loop takes the marks at its next restart.
    if (m_kind == PlayerKind::Stream)
        m_stream.moveRepeat(qint64(start), qint64(end));
    else if (passesPlanned())
        m_wave.moveStretch(qint64(start), qint64(end));
}

// ---- The wave device --------------------------------------------------------

bool Engine::ReopenWave()
{
    m_wave.close();
    m_wave.setFileName(m_currentFile);
    m_wave.open();
    return !OpenFailed(m_wave.errorText());
}

void Engine::StartPlayWave()
{
    m_segmentStart = m_segmentEnd = 1.0;
    m_repeat = RepeatState::PlayingOn;
    Enter(DisplayState::Playing);
    m_waveLoop.stop();
    if (!ReopenWave())
        return;
    // The next entry of a list follows this one without a gap.
    if (m_playList.hasNext())
        m_wave.cue(m_playList.next(), qint64(m_segmentEnd));
    m_wave.setFrom(qint64(m_segmentEnd));
    m_wave.play();
    m_view.setLengthText(FormatPlayTime(m_wave.Length()));
    m_view.setSliderMaximum(1000);
}

void Engine::StopPlayWave()
{
    m_wave.close();
    m_waveLoop.stop();
    ShowStopped();
}

void Engine::PausePlayWave()
{
    m_pausePosition = double(m_wave.Position());
    m_wavePassesHeard = m_wave.passesHeard();
    // The device is closed, not paused; ContinuePlay reopens it at the pause position.
    m_wave.close();
    Enter(DisplayState::Paused);
}

void Engine::ContinuePlayWave()
{
    if (m_repeat == RepeatState::Repeating) {
        Enter(DisplayState::RepeatResumed);
        m_waveLoop.start();
        // The rest of the stretch; the repeat loop takes over at its end.
        PlayWaveStretch(m_pausePosition);
    } else {
        m_segmentEnd = m_pausePosition;
        ResumeWaveAtSegmentEnd();
    }
}

// Leaves repeat: both marks move to the segment's end and the device plays on from there to the end.
void Engine::ResumeWaveAtSegmentEnd()
{
    Enter(DisplayState::PlayingResumed);
    m_waveLoop.stop();
    if (ReopenWave())
        PlayWaveFromSegmentEnd();
}

void Engine::PlayWaveFromSegmentEnd()
{
    m_wave.setFrom(qint64(m_segmentEnd));
    m_segmentStart = m_segmentEnd;
    m_wave.play();
}

// Plays from `from` to the segment's end.
void Engine::PlayWaveStretch(double from)
{
    m_reopening = true;
    const bool opened = ReopenWave();
    if (opened && passesPlanned()) {
        // The device loops the stretch itself, so that each pause is timed by what is heard.
        m_wave.setFrom(qint64(m_segmentStart));
        m_wave.setTo(qint64(m_segmentEnd));
        m_reopening = false;
        // Paused in the rest after a pass: the next pass starts from the stretch's start.
        const bool inRest = from >= m_segmentEnd - 1;
        m_wave.repeatStretch(qint64(inRest ? m_segmentStart : from), m_wavePassesHeard);
        return;
    }
    if (opened) {
        m_wave.setFrom(qint64(from));
        m_wave.setTo(qint64(m_segmentEnd));
        m_waveTo = m_segmentEnd;
    }
    m_reopening = false;
    if (opened)
        m_wave.play();
}

void Engine::ToggleRepeatWave()
{
    if (m_repeat == RepeatState::PlayingOn) {
        m_repeat = RepeatState::Repeating;
        Enter(DisplayState::Repeating);
        m_waveLoop.start();
        if (!std::exchange(m_resumedStretch, false))
            m_segmentEnd = MarkAt(double(m_wave.Position()));
        m_wavePassesHeard = 0;
        PlayWaveStretch(m_segmentStart);
    } else {
        m_repeat = RepeatState::PlayingOn;
        ResumeWaveAtSegmentEnd();
    }
}

// Restarts the stretch once the device has stopped exactly at its end. A
// closed device (paused inside the loop) reports a position no mark equals.
void Engine::RestartWaveStretch()
{
    if (passesPlanned()) {
        // The device loops by itself; the tick only sees the passes run out.
        NoticeWavePassesRanOut();
        return;
    }
    // The pass stops at the To it was given, which a moved end no longer equals.
    const qint64 position = m_wave.Position();
    if (position < 0 || double(position) != m_waveTo || m_reopening)
        return;
    PlayWaveStretch(m_segmentStart);
}

// A skip that acts: both marks move to the target and play goes on from there.
void Engine::JumpWave(double target)
{
    m_resumedStretch = false;
    m_segmentEnd = target;
    m_repeat = RepeatState::PlayingOn;
    m_waveLoop.stop();
    if (ReopenWave())
        PlayWaveFromSegmentEnd();
}

void Engine::SkipToEndWave()
{
    JumpWave(std::max(0.0, double(m_wave.Length()) - kEndLeadIn));
    m_view.focusButton(PlayerButton::Repeat);
}

void Engine::SkipForwardWave()
{
    const qint64 position = m_wave.Position();
    const qint64 length = m_wave.Length();
    if (double(length - position) > kSkipStep)
        JumpWave(double(position) + kSkipStep);
    m_view.focusButton(PlayerButton::Repeat);
}

void Engine::SkipBackWave()
{
    const qint64 position = m_wave.Position();
    if (double(position) > kSkipStep)
        JumpWave(double(position) - kSkipStep);
    m_view.focusButton(PlayerButton::Repeat);
}

void Engine::NoticeWavePassesRanOut()
{
    if (passesPlanned() && m_repeat == RepeatState::Repeating && m_display != DisplayState::Paused && !m_reopening
        && m_wave.Position() >= 0 && !m_wave.isRepeating())
        PassesRanOut();
}

void Engine::FollowWave()
{
    NoticeWavePassesRanOut();
    const qint64 length = m_wave.Length();
    const qint64 position = m_wave.Position();
    if (position == length && m_playList.hasNext()) {
        WithWindowEnabled([this] { AdvancePlayList(); });
        return;
    }
    m_view.setPositionText(FormatPlayTime(position));
    SetSlider(position, m_wave.Length());
}

// ---- The streaming player ---------------------------------------------------

void Engine::StartPlayStream()
{
    // The stream player takes a paused recording up where it paused; a start
    // plays from the beginning, also when the paused one is chosen again.
    if (m_display == DisplayState::Paused)
        m_stream.stop();
    m_segmentStart = m_segmentEnd = 1.0;
    m_repeat = RepeatState::PlayingOn;
    m_streamPhase = StreamPhase::Starting;
    Enter(DisplayState::Playing);
    m_stream.setSource(m_currentFile);
    // The next entry of a list follows this one without a gap.
    if (m_playList.hasNext())
        m_stream.cue(m_playList.next());
    m_stream.play();
    if (OpenFailed(m_stream.errorText()))
        return;
    m_streamFollow.start();
    m_view.setLengthText(FormatPlayTime(m_stream.length()));
    m_view.setSliderMaximum(1000);
}

void Engine::StopPlayStream()
{
    m_stream.stop();
    m_streamFollow.stop();
    ShowStopped();
}

void Engine::PausePlayStream()
{
    m_stream.pause();
    Enter(DisplayState::Paused);
}

void Engine::ContinuePlayStream()
{
    Enter(m_repeat == RepeatState::Repeating ? DisplayState::RepeatResumed : DisplayState::PlayingResumed);
    m_stream.play();
}

// The player itself loops the stretch on the audio thread: from the press
// on, passes from the segment's start to the mark follow each other without
// a gap, each ending exactly on the mark.
void Engine::ToggleRepeatStream()
{
    if (m_repeat == RepeatState::PlayingOn) {
        if (!std::exchange(m_resumedStretch, false))
            m_segmentEnd = MarkAt(double(m_stream.position()));
        m_repeat = RepeatState::Repeating;
        m_stream.repeat(qint64(m_segmentStart), qint64(m_segmentEnd));
        Enter(DisplayState::Repeating);
    } else {
        m_segmentStart = m_segmentEnd;
        m_stream.seek(qint64(m_segmentEnd));
        m_repeat = RepeatState::PlayingOn;
        Enter(DisplayState::PlayingResumed);
    }
}

void Engine::JumpStream(double target)
{
    m_resumedStretch = false;
    m_segmentEnd = target;
    m_segmentStart = m_segmentEnd;
    m_repeat = RepeatState::PlayingOn;
    m_stream.seek(qint64(m_segmentEnd));
}

void Engine::SkipToEndStream()
{
    JumpStream(std::max(0.0, double(m_stream.length()) - kEndLeadIn));
    m_view.focusButton(PlayerButton::Repeat);
}

// Without looking at the length: a target past the end ends the clip.
void Engine::SkipForwardStream()
{
    JumpStream(double(m_stream.position()) + kSkipStep);
    m_view.focusButton(PlayerButton::Repeat);
}

void Engine::SkipBackStream()
{
    const qint64 position = m_stream.position();
    if (double(position) > kSkipStep)
        JumpStream(double(position) - kSkipStep);
    m_view.focusButton(PlayerButton::Repeat);
}

void Engine::StreamEnded()
{
    FollowStream();
}

void Engine::FollowStream()
{
    m_view.setPositionText(FormatPlayTime(m_stream.position()));
    // Early positions of 100 ms or less never count as the end of the clip.
    const qint64 position = m_stream.position();
    if (position > 100) {
        SetSlider(position, m_stream.length());
        if (m_streamPhase == StreamPhase::Starting)
            m_streamPhase = StreamPhase::Running;
    } else {
        m_view.setLengthText(FormatPlayTime(m_stream.length()));
    }
    if (passesPlanned() && m_repeat == RepeatState::Repeating && m_display != DisplayState::Paused
        && m_stream.position() > 0 && !m_stream.isRepeating())
        PassesRanOut();
    if (m_stream.position() == 0 && m_playList.hasNext() && m_streamPhase == StreamPhase::Running)
        WithWindowEnabled([this] { AdvancePlayList(); });
    if (m_stream.position() == 0 && !m_playList.hasNext() && m_streamPhase == StreamPhase::Running)
        WithWindowEnabled([this] { StopPlay(); });
}

// ---- Lists --------------------------------------------------------------------

bool Engine::AdvancePlayList()
{
    if (!m_playList.hasNext())
        return false;
    qCDebug(playerLog).noquote() << "the list moves on to" << m_playList.next();
    SetCurrentFile(m_playList.takeNext());
    StartPlay();
    return true;
}
