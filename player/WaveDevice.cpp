#include "WaveDevice.h"

#include "AudioOutput.h"
#include "Decoder.h"
#include "Playback.h"

WaveDevice::WaveDevice(std::unique_ptr<AudioOutput> output, QObject* parent)
    : QObject(parent), m_playback(std::make_unique<Playback>(std::move(output)))
{
    m_statusTimer.setInterval(kStatusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &WaveDevice::StatusUpdate);
    connect(m_playback.get(), &Playback::outputFailed, this, &WaveDevice::soundUnavailable);
    connect(m_playback.get(), &Playback::failed, this,
            [this](const QString& reason) { emit decodingFailed(m_fileName, reason); });
}

WaveDevice::~WaveDevice() = default;

void WaveDevice::setOptions(bool first, bool second, bool third)
{
    m_options[0] = first;
    m_options[1] = second;
    m_options[2] = third;
}

void WaveDevice::Command(const QString& command)
{
    const QString c = command.trimmed().toLower();
    if (c == QLatin1String("close"))
        close();
    else if (c == QLatin1String("open"))
        open();
    else if (c == QLatin1String("play"))
        play();
    else if (c == QLatin1String("stop") || c == QLatin1String("pause"))
        m_playback->pause();
}

void WaveDevice::open()
{
    close();
    m_from = 0;
    m_to = -1;
    QString reason;
    std::shared_ptr<Decoder> decoder = Decoder::openFile(m_fileName, &reason);
    if (!decoder) {
        m_error = reason;
        emit openFailed(m_fileName, reason);
        return;
    }
    m_error.clear();
    m_playback->load(std::move(decoder));
    m_open = true;
    m_statusTimer.start();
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
