/*
 * Wraps one Playback and tracks, as on-disk FileState values, the file it holds, the one following
 * it and the one cued for the next play. play() takes one of three paths: adopt a cued source
 * already sounding, resume a pause, or open the source anew. The first and last then hand the
 * pending cue on. Milliseconds become frames through the playback's format.
 */
#include "StreamPlayer.h"

#include "AudioOutput.h"
#include "Decoder.h"
#include "Playback.h"

#include <QFileInfo>
#include <QTimer>

namespace {
// How long a cued source that has followed on waits to be taken up: longer
// than the engine's display tick, which is what notices the end of a clip.
constexpr int kTakeUpMs = 300;
} // namespace

StreamPlayer::StreamPlayer(std::unique_ptr<AudioOutput> output, QObject* parent)
    : QObject(parent), m_playback(std::make_unique<Playback>(std::move(output)))
{
    connect(m_playback.get(), &Playback::outputFailed, this, &StreamPlayer::soundUnavailable);
    connect(m_playback.get(), &Playback::finished, this, [this] {
        emit ended();
        // A cued source that nobody takes up (a clip too short for the end
        // to count) stops rather than play on unseen.
        if (followedOn())
            QTimer::singleShot(kTakeUpMs, this, [this, handovers = m_playback->handovers()] {
                // Stops only if play has not adopted this handover and no later one came; the
                // captured count pins the handover this timer was set for.
                if (m_handoversSeen < handovers && m_playback->handovers() == handovers)
                    m_playback->stop();
            });
    });
    connect(m_playback.get(), &Playback::failed, this,
            [this](const QString& reason) { emit decodingFailed(m_loaded.path, reason); });
}

StreamPlayer::~StreamPlayer() = default;

void StreamPlayer::setSource(const QString& path)
{
    m_source = path;
}

bool StreamPlayer::followedOn() const
{
    // The playback counts handovers and play records how many it has adopted, so a larger count
    // means an unadopted follower sounds.
    return m_playback->handovers() > m_handoversSeen;
}

StreamPlayer::FileState StreamPlayer::FileState::of(const QString& path)
{
    const QFileInfo file(path);
    // A rewrite under the same path that changes size or time compares unequal.
    return {path, file.size(), file.lastModified()};
}

void StreamPlayer::cue(const QString& path)
{
    QString ignored; // a file that cannot be opened is reported when it is played
    m_cuedDecoder = Decoder::openFile(path, &ignored);
    // A cue that cannot be opened also clears any earlier cue.
    m_cued = m_cuedDecoder ? FileState::of(path) : FileState{};
}

void StreamPlayer::play()
{
    const FileState file = FileState::of(m_source);
    // Adopted only if the source on disk still matches, in path, size and time, the cue that was
    // handed on; otherwise it is opened below.
    if (followedOn() && file == m_following) {
        // Sounding from its start already.
        m_playback->adoptCued();
        m_handoversSeen = m_playback->handovers();
        m_loaded = std::exchange(m_following, FileState{});
        m_error.clear();
        passOnCue();
        return;
    }
    // A pause on the same path resumes where it stopped rather than from frame 0.
    if (!m_loaded.path.isEmpty() && m_loaded.path == m_source && m_playback->state() == Playback::State::Paused) {
        m_playback->resume();
        return;
    }
    // Opened anew when nothing is loaded or the file changed on disk; otherwise the held decoder
    // plays again from frame 0.
    if (m_loaded.path.isEmpty() || !(file == m_loaded)) {
        m_playback->unload();
        // Cleared first, so a failed open leaves nothing loaded or following and the next play
        // tries again.
        m_loaded = m_following = FileState{};
        QString reason;
        std::shared_ptr<Decoder> decoder = Decoder::openFile(m_source, &reason);
        if (!decoder) {
            m_error = reason;
            emit openFailed(m_source, reason);
            return;
        }
        m_error.clear();
        m_playback->load(std::move(decoder));
        m_handoversSeen = 0;
        m_loaded = file;
    }
    passOnCue();
    m_playback->play(0);
}

// The cue given before this play follows the source it plays.
void StreamPlayer::passOnCue()
{
    if (!m_cuedDecoder)
        return;
    // The playback gets the cued decoder to follow from frame 0, and its state moves to
    // m_following for play's take-up check.
    m_playback->cue(std::exchange(m_cuedDecoder, nullptr), 0);
    m_following = std::exchange(m_cued, FileState{});
}

void StreamPlayer::stop()
{
    m_playback->stop();
}

void StreamPlayer::pause()
{
    if (m_playback->state() == Playback::State::Playing)
        m_playback->pause();
}

void StreamPlayer::seek(qint64 ms)
{
    const Playback::State state = m_playback->state();
    if (state != Playback::State::Playing && state != Playback::State::Paused)
        return;
    // Acts only while playing or paused; a negative target clamps, so seek(-50) goes to frame 0.
    m_playback->seek(m_playback->format().frameOf(std::max<qint64>(0, ms)));
}

void StreamPlayer::repeat(qint64 fromMs, qint64 toMs)
{
    const Playback::State state = m_playback->state();
    if (state != Playback::State::Playing && state != Playback::State::Paused)
        return;
    const AudioFormat format = m_playback->format();
    m_playback->repeat(format.frameOf(std::max<qint64>(0, fromMs)), format.frameOf(std::max<qint64>(0, toMs)));
}

qint64 StreamPlayer::position() const
{
    const Playback::State state = m_playback->state();
    // A clip that handed over reads 0 like any finished one until play adopts the follower.
    if ((state != Playback::State::Playing && state != Playback::State::Paused) || followedOn())
        return 0;
    return m_playback->format().msOf(m_playback->position());
}

qint64 StreamPlayer::length() const
{
    return m_playback->format().msOf(m_playback->length());
}

void StreamPlayer::setRepeatPlan(int pauseMs, int passes)
{
    m_playback->setRepeatPlan(pauseMs, passes);
}

void StreamPlayer::moveRepeat(qint64 fromMs, qint64 toMs)
{
    const AudioFormat format = m_playback->format();
    m_playback->moveRepeat(format.frameOf(std::max<qint64>(0, fromMs)), format.frameOf(std::max<qint64>(0, toMs)));
}

qint64 StreamPlayer::markInPause(qint64 heardMs) const
{
    const AudioFormat format = m_playback->format();
    return format.msOf(m_playback->markInPause(format.frameOf(heardMs)));
}

bool StreamPlayer::isRepeating() const
{
    return m_playback->isRepeating();
}

void StreamPlayer::setSpeed(int percent)
{
    m_playback->setSpeed(percent);
}
