#pragma once

#include "DisplayState.h"
#include "ListeningSpeed.h"
#include "PlayList.h"

#include <QObject>
#include <QString>
#include <QTimer>

class Dialogs;
class PlayerView;
class StreamControl;
class WaveControl;

// The player: which recording plays on which of the two players, the marks
// of the stretch the space bar repeats, the voice list, and the eight
// operations of the buttons. Each operation runs the wave variant or the
// stream variant; the states they enter, and so what the learner sees, are
// the same for both, and they are what make the space bar mean "repeat"
// while a recording plays, "continue" while paused and "play" after a stop.
//
// The engine owns all of this. The window asks it to do things and it tells
// the window what to show through PlayerView.
class Engine : public QObject {
    Q_OBJECT
public:
    // Wave files play on the wave device, every other kind on the stream player.
    enum class PlayerKind { Wave, Stream };
    // Whether the space bar loops a stretch now. Idle until the first play.
    enum class RepeatState { Idle, PlayingOn, Repeating };
    // The stream player's end is its position falling back to 0, which it
    // also reads in its first moments: the end counts only once the
    // position has passed 100 ms.
    enum class StreamPhase { Idle, Starting, Running };
    Q_ENUM(PlayerKind)
    Q_ENUM(RepeatState)
    Q_ENUM(StreamPhase)

    Engine(PlayerView& view, WaveControl& wave, StreamControl& stream, Dialogs& dialogs, QObject* parent = nullptr);

    // Shows the state of a program that has opened nothing yet.
    void ShowIdle();

    // The learner chose one recording: it becomes the current one, on the
    // player its name picks, and any list playing is left. PlaySelected()
    // starts it.
    void SelectRecording(const QString& path);
    // The learner chose a voice list (at least one entry): its first entry
    // becomes the current recording and picks the player for the whole list.
    void SelectPlayList(const QStringList& entries);
    // Stops the other player and plays the current recording from its start.
    void PlaySelected();
    // A lesson picked up: right after PlaySelected, play goes on from
    // `positionMs` with the stretch's marks as they were, so that the next
    // space loops the stretch start..end being studied (when start < end)
    // or closes the next one from the mark, as a press would have then.
    void ResumeLesson(double positionMs, double startMs, double endMs);

    // The operations of the buttons.
    void StartPlay();
    void StopPlay();
    void PausePlay();
    void ContinuePlay();
    void ToggleRepeat();
    void SkipToEnd();
    void SkipForward();
    void SkipBack();
    // While repeating (not paused): the stretch's end or start moves by
    // `deltaMs` from the next pass on, within the recording and never to a
    // stretch shorter than kShortestStretchMs (nor shorter than it was, if
    // it was shorter). The moved end is where play goes on after the loop.
    void MoveStretchEnd(int deltaMs);
    void MoveStretchStart(int deltaMs);
    static constexpr int kShortestStretchMs = 200;

    // When the main window gets the focus back: the focus on the button the
    // state's space bar presses, and the lamp (blue whenever repeat cannot
    // be pressed, as while paused).
    void RestoreFocus();
    void RestoreLamp();

    // The wave device's periodic status update: position display, and the
    // next recording of a list once the current one has ended.
    void FollowWave();
    // The wave repeat loop (600 ms): restarts the stretch once the device has stopped on its mark.
    void RestartWaveStretch();
    // Streaming position display and end of file (100 ms).
    void FollowStream();
    // The streaming player has played its recording to the end: the end of
    // file is handled now rather than at the next display tick.
    void StreamEnded();

    // Starts the next entry of the list; false, with nothing changed, when
    // the list has no next entry.
    bool AdvancePlayList();

    // A recording could not be opened or decoded: the learner is told, and a
    // list goes on with its next entry.
    void ReportPlaybackFailure(const QString& path, const QString& reason);
    // The sound device is missing or gone; said once, playback goes on silently.
    void ReportSoundUnavailable(const QString& reason);

    // Listening speed in hundredths (see ListeningSpeed), snapped to an
    // allowed one: for what plays now, from the sound being heard, and for
    // what is opened next, on both players.
    void SetSpeed(int percent);
    int speed() const { return m_speed; }

    // How passes of a repeated stretch follow each other, on both players:
    // a pause between passes in ms (0: none), the passes before play goes
    // on by itself (0: no limit), and whether marks move into pauses of
    // speech. All at 0 and off, the loop is as it has always been.
    void SetRepeatPause(int ms);
    void SetRepeatPasses(int passes);
    void SetMarksInPauses(bool on);
    int repeatPauseMs() const { return m_pauseMs; }
    int repeatPasses() const { return m_passes; }
    bool marksInPauses() const { return m_marksInPauses; }

    // The state, for those that follow it (tests, benchmarks). Positions are milliseconds.
    PlayerKind playerKind() const { return m_kind; }
    RepeatState repeatState() const { return m_repeat; }
    StreamPhase streamPhase() const { return m_streamPhase; }
    DisplayState displayState() const { return m_display; }
    double segmentStart() const { return m_segmentStart; }
    double segmentEnd() const { return m_segmentEnd; }
    double pausePosition() const { return m_pausePosition; }
    const QString& currentFile() const { return m_currentFile; }
    const PlayList& playList() const { return m_playList; }
    bool isWaveLoopRunning() const { return m_waveLoop.isActive(); }
    bool isFollowingStream() const { return m_streamFollow.isActive(); }

private:
    void StartPlayWave();
    void StartPlayStream();
    void StopPlayWave();
    void StopPlayStream();
    void PausePlayWave();
    void PausePlayStream();
    void ContinuePlayWave();
    void ContinuePlayStream();
    void ToggleRepeatWave();
    void ToggleRepeatStream();
    void SkipToEndWave();
    void SkipToEndStream();
    void SkipForwardWave();
    void SkipForwardStream();
    void SkipBackWave();
    void SkipBackStream();

    // Opening a recording or a list starts over: no loop or display timer runs on.
    void StopTimers();
    void SetCurrentFile(const QString& path);
    // Closes and reopens the wave device on the current file; false (and the
    // learner told) when the file cannot be opened.
    bool ReopenWave();
    void ResumeWaveAtSegmentEnd();
    void PlayWaveFromSegmentEnd();
    void PlayWaveStretch(double from);
    void JumpWave(double target);
    void JumpStream(double target);
    void Enter(DisplayState state);
    void ShowStopped();
    void SetSlider(qint64 position, qint64 length);
    bool OpenFailed(const QString& reason);
    // The end-of-file handlers move the focus, which needs an enabled window.
    template <typename F> void WithWindowEnabled(F operation);
    // A pause or a number of passes is set: the players loop the stretch themselves.
    bool passesPlanned() const { return m_pauseMs > 0 || m_passes > 0; }
    void SendRepeatPlan();
    // The passes have run out and the player plays on from the stretch's
    // end: the window shows what a press of space would have made it show.
    void PassesRanOut();
    void NoticeWavePassesRanOut();
    void MoveStretch(double start, double end);
    // The mark of a press heard at `heard`: in the pause of speech near it when marks go there.
    double MarkAt(double heard) const;

    PlayerView& m_view;
    WaveControl& m_wave;
    StreamControl& m_stream;
    Dialogs& m_dialogs;

    PlayerKind m_kind = PlayerKind::Wave;
    RepeatState m_repeat = RepeatState::Idle;
    StreamPhase m_streamPhase = StreamPhase::Idle;
    DisplayState m_display = DisplayState::Idle;
    // The stretch the space bar repeats: from the mark before to the mark
    // taken at the press.
    double m_segmentStart = 1.0;
    double m_segmentEnd = 1.0;
    // Where the wave device was closed by a pause; it reopens there.
    double m_pausePosition = 0;
    // A lesson was picked up inside a stretch: the next space loops it as it was.
    bool m_resumedStretch = false;
    // Set while the wave device reopens for a pass, so that a loop tick in
    // between starts no second reopen.
    bool m_reopening = false;
    QString m_currentFile;
    PlayList m_playList;
    QTimer m_waveLoop;
    QTimer m_streamFollow;
    bool m_toldNoSound = false;
    int m_speed = ListeningSpeed::kNormal;
    int m_pauseMs = 0;
    int m_passes = 0;
    bool m_marksInPauses = false;
    // The passes the wave device had heard when a pause closed it.
    int m_wavePassesHeard = 0;
    // The To of the pass the wave device plays: the loop restarts once it stops there.
    double m_waveTo = -1;
};
