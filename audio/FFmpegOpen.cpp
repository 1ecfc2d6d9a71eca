#include "FFmpegOpen.h"

#include "AudioLog.h"

#include <cstdarg>
#include <mutex>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace {
// The largest block FFmpeg may allocate at once.
constexpr size_t kMaxFFmpegBlock = size_t(64) << 20;

// FFmpeg's messages go to the audio log when it is on: its errors and
// warnings as warnings, its informative and verbose ones as debug messages.
// Its debug and trace levels, which speak of every packet, are left out.
// With the log off, FFmpeg's own printer gets them, and it stays as quiet as
// av_log_set_level() says. FFmpeg calls this from whichever thread logs.
void logFromFFmpeg(void* context, int level, const char* format, va_list arguments)
{
    // A level may carry a colour for the console in its second byte.
    const int severity = level >= 0 ? level & 0xff : level;
    const bool asWarning = severity <= AV_LOG_WARNING;
    const bool wanted = severity <= AV_LOG_VERBOSE
        && (asWarning ? audioLog().isWarningEnabled() : audioLog().isDebugEnabled());
    if (!wanted) {
        av_log_default_callback(context, level, format, arguments);
        return;
    }
    // A message may come in pieces; each thread gathers its own up to the line's end.
    thread_local std::string pending;
    thread_local int printPrefix = 1;
    char piece[1024];
    av_log_format_line2(context, level, format, arguments, piece, sizeof piece, &printPrefix);
    pending += piece;
    if (pending.empty() || pending.back() != '\n')
        return;
    pending.pop_back();
    if (asWarning)
        qCWarning(audioLog, "FFmpeg: %s", pending.c_str());
    else
        qCDebug(audioLog, "FFmpeg: %s", pending.c_str());
    pending.clear();
}
} // namespace

QString ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

void logFFmpegFailure(const QString& what, int code, const QString& told)
{
    if (code < 0)
        qCWarning(audioLog).noquote() << what << "- FFmpeg:" << ffmpegErrorText(code) << "- the learner reads:" << told;
    else
        qCWarning(audioLog).noquote() << what << "- the learner reads:" << told;
}

QString describeAvError(int code)
{
    switch (code) {
    case AVERROR(ENOENT):
        return QStringLiteral("文件不存在");
    case AVERROR(EACCES):
    case AVERROR(EPERM):
        return QStringLiteral("没有权限读取该文件");
    case AVERROR(EISDIR):
        return QStringLiteral("这是一个文件夹,不是声音文件");
    case AVERROR_INVALIDDATA:
        return QStringLiteral("无法识别的声音文件格式,或文件已损坏");
    case AVERROR_PROTOCOL_NOT_FOUND:
        return QStringLiteral("不支持的地址");
    case AVERROR_DEMUXER_NOT_FOUND:
        return QStringLiteral("不支持的文件格式");
    case AVERROR(ENOMEM):
        return QStringLiteral("文件已损坏,或需要的内存太多");
    default:
        break;
    }
    return QStringLiteral("无法打开 (%1)").arg(ffmpegErrorText(code));
}

bool openInput(const QString& url, const QString& formatWhitelist, const QString& protocolWhitelist,
               AVFormatContext** context, int* streamIndex, QString* error)
{
    static std::once_flag setUp;
    std::call_once(setUp, [] {
        // Damaged files make FFmpeg talk on the console; the learner is told in the window instead.
        av_log_set_level(AV_LOG_FATAL);
        av_log_set_callback(&logFromFFmpeg);
        // A header may claim any size, and some demuxers allocate (and zero)
        // what it claims before reading it: a 100-byte wav whose tag claims
        // 570 MB took that much memory. No block a recording really needs
        // comes near this; the index of a day-long file stays below it.
        av_max_alloc(kMaxFFmpegBlock);
    });
    AVFormatContext* fc = avformat_alloc_context();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", protocolWhitelist.toUtf8().constData(), 0);
    if (!url.startsWith(QLatin1String("file:"))) {
        // A stream that does not answer is given up after ten seconds.
        av_dict_set(&options, "rw_timeout", "10000000", 0);
        av_dict_set(&options, "timeout", "10000000", 0);
    }
    fc->format_whitelist = av_strdup(formatWhitelist.toUtf8().constData());
    int rc = avformat_open_input(&fc, url.toUtf8().constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        // avformat_open_input frees the context on failure. A file that probes
        // as a kind outside the whitelist (a text, a picture) fails with EINVAL.
        *error = describeAvError(rc == AVERROR(EINVAL) ? AVERROR_INVALIDDATA : rc);
        logFFmpegFailure(QStringLiteral("cannot open %1").arg(url), rc, *error);
        return false;
    }
    rc = avformat_find_stream_info(fc, nullptr);
    int si = rc < 0 ? rc : av_find_best_stream(fc, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (si < 0 || fc->streams[si]->codecpar->sample_rate <= 0
        || fc->streams[si]->codecpar->ch_layout.nb_channels <= 0) {
        *error = si == AVERROR_STREAM_NOT_FOUND || si >= 0 ? QStringLiteral("文件中没有声音")
                                                           : describeAvError(si);
        if (si < 0)
            logFFmpegFailure(QStringLiteral("no audio stream in %1").arg(url), si, *error);
        else
            qCWarning(audioLog).noquote() << "the audio stream of" << url << "names no rate or channels"
                                          << "- the learner reads:" << *error;
        avformat_close_input(&fc);
        return false;
    }
    for (unsigned i = 0; i < fc->nb_streams; ++i)
        if (int(i) != si)
            fc->streams[i]->discard = AVDISCARD_ALL;
    *context = fc;
    *streamIndex = si;
    return true;
}
