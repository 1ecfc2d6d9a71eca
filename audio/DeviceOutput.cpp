#include "DeviceOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

DeviceOutput::DeviceOutput() = default;

DeviceOutput::~DeviceOutput()
{
    stop();
}

bool DeviceOutput::start(const AudioFormat& format, QString* error)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        *error = QStringLiteral("没有找到声音设备");
        return false;
    }
    QAudioFormat qf;
    qf.setSampleRate(format.sampleRate);
    qf.setChannelCount(format.channels);
    qf.setSampleFormat(QAudioFormat::Int16);
    m_format = format;
    m_sink = new QAudioSink(device, qf);
    m_io = m_sink->start();
    // A sink that cannot reach the server reports OpenError without any signal.
    if (!m_io || m_sink->error() != QAudio::NoError) {
        *error = QStringLiteral("无法打开声音设备");
        stop();
        return false;
    }
    return true;
}

void DeviceOutput::stop()
{
    if (m_sink) {
        m_sink->stop();
        delete m_sink;
    }
    m_sink = nullptr;
    m_io = nullptr;
}

qint64 DeviceOutput::bytesFree()
{
    return m_sink ? std::max<qint64>(0, m_sink->bytesFree()) : 0;
}

qint64 DeviceOutput::write(const char* data, qint64 bytes)
{
    return m_io ? std::max<qint64>(0, m_io->write(data, bytes)) : 0;
}

// QAudioSink's processed time lags and moves in steps, so what is still
// queued is read from the buffer's fill instead.
qint64 DeviceOutput::queuedFrames()
{
    if (!m_sink)
        return 0;
    return std::max<qint64>(0, m_sink->bufferSize() - m_sink->bytesFree()) / m_format.bytesPerFrame();
}

void DeviceOutput::drop()
{
    if (!m_sink)
        return;
    const bool suspended = m_sink->state() == QAudio::SuspendedState;
    m_sink->reset();
    m_io = m_sink->start();
    if (suspended)
        m_sink->suspend();
}

void DeviceOutput::suspend()
{
    if (m_sink)
        m_sink->suspend();
}

void DeviceOutput::resume()
{
    if (m_sink)
        m_sink->resume();
}

QString DeviceOutput::failure()
{
    if (!m_sink)
        return {};
    // A sink whose server went away may keep reporting no error, but it can
    // no longer say how much it takes.
    const QAudio::Error error = m_sink->error();
    if ((error != QAudio::NoError && error != QAudio::UnderrunError) || m_sink->bytesFree() < 0)
        return QStringLiteral("声音设备已断开");
    return {};
}
