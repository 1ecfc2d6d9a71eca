#include "WaveDevice.h"

#include "AudioOutput.h"
#include "Decoder.h"
#include "Playback.h"

#include <QFileInfo>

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

void WaveDevice::Command(const QString& command)
{
    const QString c = command.trimmed().toLower();
    if (c == QLatin1String("close"))
        close();
    else if (c == QLatin1String("open"))
        open();
    else if (c == QLatin1String("play"))
        play();
}

void WaveDevice::open()
{
    close();
    m_from = 0;
    m_to = -1;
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
        const QFileInfo info(m_fileName);
        m_decoder = decoder;
        m_decoderFile = {info.absoluteFilePath(), info.size(), info.lastModified()};
    }
    m_error.clear();
    m_playback->load(std::move(decoder));
    m_open = true;
    m_statusTimer.start();
}

// The repeat loop closes and reopens the same file for every pass: the file
// opened last is kept and used again while it is unchanged on disk, so that
// a pass starts without reading and probing the file on the window's thread.
std::shared_ptr<Decoder> WaveDevice::reusableDecoder() const
{
    if (!m_decoder)
        return nullptr;
    const QFileInfo now(m_fileName);
    if (now.absoluteFilePath() != m_decoderFile.path || now.size() != m_decoderFile.size
        || now.lastModified() != m_decoderFile.modified)
        return nullptr;
    return m_decoder;
}

void WaveDevice::close()
{
    if (!m_open)
        return;
    m_statusTimer.stop();
    m_playback->unload();
    m_open = false;
}

void WaveDevice::play()
{
    if (!m_open)
        return;
    const AudioFormat format = m_playback->format();
    m_playback->play(format.frameOf(m_from), m_to >= 0 ? format.frameOf(m_to) : -1);
}

qint64 WaveDevice::Length() const
{
    return m_open ? m_playback->format().msOf(m_playback->length()) : 0;
}

qint64 WaveDevice::Position() const
{
    return m_open ? m_playback->format().msOf(m_playback->position()) : -1;
}
