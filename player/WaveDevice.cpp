#include "WaveDevice.h"

#include "AudioOutput.h"
#include "Decoder.h"
#include "Playback.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

WaveDevice::WaveDevice(std::unique_ptr<AudioOutput> output, QObject* parent)
    : QObject(parent), m_playback(std::make_unique<Playback>(std::move(output)))
{
    m_statusTimer.setInterval(kStatusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &WaveDevice::StatusUpdate);
    // The moment a play stops at To or at the end, the status is told at
    // once: a list goes on without waiting for the next periodic update.
    connect(m_playback.get(), &Playback::finished, this, &WaveDevice::StatusUpdate);
    connect(m_playback.get(), &Playback::outputFailed, this, &WaveDevice::soundUnavailable);
    connect(m_playback.get(), &Playback::failed, this,
            [this](const QString& reason) { emit decodingFailed(m_fileName, reason); });
}

WaveDevice::~WaveDevice() = default;

WaveDevice::FileState WaveDevice::FileState::of(const QString& path)
{
    const QFileInfo info(path);
    return {info.absoluteFilePath(), info.size(), info.lastModified()};
}

void WaveDevice::cue(const QString& path, qint64 fromMs)
{
    QString ignored; // a file that cannot be opened is reported when it is played
    std::shared_ptr<Decoder> decoder = Decoder::openFile(path, &ignored);
    if (!decoder)
        return;
    m_cued = {decoder, FileState::of(path), decoder->format().frameOf(fromMs)};
    m_playback->cue(decoder, m_cued.from);
}

bool WaveDevice::followedOn() const
{
    return m_playback->handovers() > m_handoversSeen;
}

void WaveDevice::open()
{
    close();
    m_from = 0;
    m_to = -1;
    if (followedOn() && m_cued.decoder && FileState::of(m_fileName) == m_cued.file) {
        m_playback->adoptCued();
        m_decoder = std::exchange(m_cued.decoder, nullptr);
        m_decoderFile = m_cued.file;
        m_handoversSeen = m_playback->handovers();
        m_takenUpFrom = m_cued.from;
        m_error.clear();
        m_open = true;
        m_statusTimer.start();
        return;
    }
    std::shared_ptr<Decoder> decoder = reusableDecoder();
    if (!decoder) {
        QString reason;
        decoder = Decoder::openFile(m_fileName, &reason);
        if (!decoder) {
            m_decoder.reset();
            m_error = reason;
            emit openFailed(m_fileName, reason);
            return;
        }
        m_decoder = decoder;
        m_decoderFile = FileState::of(m_fileName);
    }
    m_error.clear();
    m_playback->load(std::move(decoder));
    m_handoversSeen = 0;
    m_takenUpFrom = -1;
    m_open = true;
    m_statusTimer.start();
}

// The repeat loop closes and reopens the same file for every pass: the file
// opened last is kept and used again while it is unchanged on disk, so that
// a pass starts without reading and probing the file on the window's thread.
std::shared_ptr<Decoder> WaveDevice::reusableDecoder() const
{
    if (!m_decoder || FileState::of(m_fileName) != m_decoderFile)
        return nullptr;
    return m_decoder;
}

void WaveDevice::close()
{
    if (!m_open)
        return;
    m_statusTimer.stop();
    m_open = false;
    m_takenUpFrom = -1;
    if (!followedOn())
        return m_playback->unload();
    // The cued file sounds already: an open of it in the same turn takes
    // it up; otherwise it stops here.
    QTimer::singleShot(0, this, [this] {
        if (!m_open)
            m_playback->unload();
    });
}

void WaveDevice::play()
{
    if (!m_open)
        return;
    const qint64 takenUpFrom = std::exchange(m_takenUpFrom, -1);
    if (takenUpFrom >= 0 && m_to < 0 && m_playback->format().frameOf(m_from) == takenUpFrom)
        return; // sounding from there already
    const AudioFormat format = m_playback->format();
    m_playback->play(format.frameOf(m_from), m_to >= 0 ? format.frameOf(m_to) : -1);
}

qint64 WaveDevice::Length() const
{
    return m_open ? m_playback->format().msOf(m_playback->length()) : 0;
}

qint64 WaveDevice::Position() const
{
    if (!m_open)
        return -1;
    if (followedOn())
        return Length(); // played to its end
    const bool playing = m_playback->state() == Playback::State::Playing;
    const qint64 position = m_playback->format().msOf(m_playback->position());
    // The last frames of a recording may lie inside its last whole
    // millisecond: until the play is over, the position stays short of the
    // length, which the engine takes for the end.
    return playing ? std::min(position, Length() - 1) : position;
}

void WaveDevice::setRepeatPlan(int pauseMs, int passes)
{
    m_playback->setRepeatPlan(pauseMs, passes);
}

void WaveDevice::repeatStretch(qint64 startAtMs, int passesHeard)
{
    if (!m_open)
        return;
    m_takenUpFrom = -1;
    const AudioFormat format = m_playback->format();
    const qint64 to = m_to >= 0 ? format.frameOf(m_to) : m_playback->length();
    m_playback->repeat(format.frameOf(m_from), to, format.frameOf(startAtMs), passesHeard);
}

bool WaveDevice::isRepeating() const
{
    return m_open && m_playback->isRepeating();
}

void WaveDevice::moveStretch(qint64 fromMs, qint64 toMs)
{
    if (!m_open)
        return;
    const AudioFormat format = m_playback->format();
    m_playback->moveRepeat(format.frameOf(fromMs), format.frameOf(toMs));
}

qint64 WaveDevice::markInPause(qint64 heardMs) const
{
    if (!m_open)
        return heardMs;
    const AudioFormat format = m_playback->format();
    return format.msOf(m_playback->markInPause(format.frameOf(heardMs)));
}

int WaveDevice::passesHeard() const
{
    return m_playback->passesHeard();
}

void WaveDevice::setSpeed(int percent)
{
    m_playback->setSpeed(percent);
}
