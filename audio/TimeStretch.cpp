#include "TimeStretch.h"

#include <QByteArray>

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

namespace {
// The library is fed this many frames a call, from the start of each segment.
constexpr qint64 kBlockFrames = 512;
// A segment's last frames are drawn out of the stretcher by going on with
// its last this-many frames mirrored: silence there would fade its last
// 20 to 30 ms, while a mirror keeps their sound and brings in nothing from
// outside the segment. A stretcher that gives nothing for kMostTailBlocks
// blocks of it is given up on, and the rest of the tail is silence.
constexpr qint64 kMirrorFrames = 4096;
constexpr int kMostTailBlocks = 64;

using RubberBand::RubberBandStretcher;
} // namespace

TimeStretch::Engine TimeStretch::defaultEngine()
{
    return qgetenv("VOREL_TIME_STRETCH") == "finer" ? Engine::Finer : Engine::Faster;
}

TimeStretch::TimeStretch(const AudioFormat& format, int percent, Engine engine)
    : m_format(format), m_percent(std::max(1, percent)), m_engine(engine)
{
    m_stretcher = makeStretcher();
    m_planes.assign(size_t(format.channels), std::vector<float>(size_t(kBlockFrames)));
}

std::unique_ptr<RubberBandStretcher> TimeStretch::makeStretcher() const
{
    // Transients reset the phases only above the range of a voice's
    // fundamental: resetting every phase at each transient (the library's
    // default) takes the steady sound around it off pitch. A 440 Hz tone
    // between clicks 100 ms apart came out at 443 Hz at 75 % and at 436 Hz
    // at 125 % (429 Hz from an mp3), wavering by 3 % within 20 ms.
    RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessRealTime
                                           | RubberBandStretcher::OptionThreadingNever
                                           | RubberBandStretcher::OptionChannelsTogether
                                           | RubberBandStretcher::OptionTransientsMixed;
    options |= m_engine == Engine::Finer ? RubberBandStretcher::OptionEngineFiner
                                         : RubberBandStretcher::OptionEngineFaster;
    auto stretcher = std::make_unique<RubberBandStretcher>(size_t(m_format.sampleRate), size_t(m_format.channels), options,
                                                           100.0 / m_percent);
    stretcher->setMaxProcessSize(size_t(kBlockFrames));
    return stretcher;
}

TimeStretch::~TimeStretch() = default;

qint64 TimeStretch::outputFrames(qint64 sourceFrames, int percent)
{
    return (sourceFrames * 100 + percent - 1) / percent;
}

qint64 TimeStretch::sourceOffset(qint64 frame, int percent)
{
    return frame * percent / 100;
}

void TimeStretch::begin()
{
    // A new stretcher for each segment but the first: with the options
    // above, the library's reset() leaves some of the segment before
    // behind, and the same frames would not come out the same again.
    if (m_begun)
        m_stretcher = makeStretcher();
    m_begun = true;
    m_block.clear();
    m_out.clear();
    m_outAt = 0;
    m_pushed = m_made = m_pulled = 0;
    m_recent.clear();
    m_target = -1;
    m_open = true;
    // Silence before the first frame, and as much dropped from the start
    // of what comes out: the library's own prescription for a real-time
    // stretch that starts exactly on its first frame.
    m_block.assign(m_stretcher->getPreferredStartPad() * size_t(m_format.channels), 0.0f);
    m_toSkip = qint64(m_stretcher->getStartDelay());
    push(nullptr, 0);
}

void TimeStretch::push(const qint16* data, qint64 frames)
{
    const size_t channels = size_t(m_format.channels);
    m_block.reserve(m_block.size() + size_t(frames) * channels);
    for (qint64 i = 0; i < frames * qint64(channels); ++i)
        m_block.push_back(float(data[i]) / 32768.0f);
    m_recent.insert(m_recent.end(), m_block.end() - qsizetype(frames) * qsizetype(channels), m_block.end());
    if (m_recent.size() > 2 * kMirrorFrames * channels)
        m_recent.erase(m_recent.begin(), m_recent.end() - qsizetype(kMirrorFrames * channels));
    m_pushed += frames;
    const size_t blockSamples = size_t(kBlockFrames) * channels;
    size_t at = 0;
    for (; m_block.size() - at >= blockSamples; at += blockSamples)
        processBlock(m_block.data() + at);
    m_block.erase(m_block.begin(), m_block.begin() + qsizetype(at));
}

void TimeStretch::finish()
{
    if (!m_open || m_target >= 0)
        return;
    m_target = outputFrames(m_pushed, m_percent);
    const qint64 channels = m_format.channels;
    const qint64 recent = std::min<qint64>(qint64(m_recent.size()) / channels, kMirrorFrames);
    const float* last = m_recent.data() + m_recent.size() - recent * channels;
    // The frames after the end: the last ones backwards, then forwards again, and so on.
    qint64 mirrored = 0;
    auto mirror = [&] {
        const qint64 period = 2 * (recent - 1);
        const qint64 u = period > 0 ? (mirrored + 1) % period : 0;
        const qint64 frame = u <= recent - 1 ? recent - 1 - u : u - (recent - 1);
        ++mirrored;
        for (qint64 c = 0; c < channels; ++c)
            m_block.push_back(recent > 0 ? last[frame * channels + c] : 0.0f);
    };
    for (int idle = 0; m_made < m_target && idle < kMostTailBlocks; ++idle) {
        const qint64 before = m_made;
        while (qint64(m_block.size()) < kBlockFrames * channels)
            mirror();
        processBlock(m_block.data());
        m_block.clear();
        if (m_made > before)
            idle = 0;
    }
    m_block.clear();
    // Never more than the segment's frames, and never fewer.
    const qint64 extra = m_made - m_target;
    if (extra > 0)
        m_out.resize(m_out.size() - size_t(std::min(extra, available()) * m_format.channels));
    else if (extra < 0)
        m_out.resize(m_out.size() + size_t(-extra * m_format.channels), 0);
    m_made = m_target;
    closeIfDone();
}

void TimeStretch::close()
{
    m_open = false;
    m_out.clear();
    m_outAt = 0;
    m_block.clear();
}

qint64 TimeStretch::available() const
{
    return qint64(m_out.size() - m_outAt) / m_format.channels;
}

qint64 TimeStretch::pull(qint16* out, qint64 maxFrames)
{
    const qint64 n = std::min(maxFrames, available());
    const size_t samples = size_t(n * m_format.channels);
    std::copy_n(m_out.begin() + qsizetype(m_outAt), samples, out);
    m_outAt += samples;
    m_pulled += n;
    if (m_outAt == m_out.size()) {
        m_out.clear();
        m_outAt = 0;
    }
    closeIfDone();
    return n;
}

void TimeStretch::processBlock(const float* interleaved)
{
    const int channels = m_format.channels;
    float* planes[2] = {};
    for (int c = 0; c < channels; ++c) {
        planes[c] = m_planes[size_t(c)].data();
        for (qint64 i = 0; i < kBlockFrames; ++i)
            planes[c][i] = interleaved[i * channels + c];
    }
    m_stretcher->process(planes, size_t(kBlockFrames), false);
    retrieve();
}

// Takes what the library has made: the start delay dropped, and nothing past
// the segment's frames once their number is known.
void TimeStretch::retrieve()
{
    const int channels = m_format.channels;
    for (int ready = m_stretcher->available(); ready > 0; ready = m_stretcher->available()) {
        const qint64 n = std::min<qint64>(ready, kBlockFrames);
        float* planes[2] = {};
        for (int c = 0; c < channels; ++c)
            planes[c] = m_planes[size_t(c)].data();
        const qint64 got = qint64(m_stretcher->retrieve(planes, size_t(n)));
        if (got <= 0)
            return;
        const qint64 from = std::min(got, m_toSkip);
        m_toSkip -= from;
        qint64 keep = got - from;
        if (m_target >= 0)
            keep = std::clamp<qint64>(m_target - m_made, 0, keep);
        for (qint64 i = from; i < from + keep; ++i)
            for (int c = 0; c < channels; ++c)
                m_out.push_back(qint16(std::lrint(std::clamp(planes[c][i] * 32768.0f, -32768.0f, 32767.0f))));
        m_made += keep;
    }
}

void TimeStretch::closeIfDone()
{
    if (m_target >= 0 && m_pulled >= m_target)
        m_open = false;
}
