#pragma once

#include <QString>

struct AVFormatContext;

// Opening an input through FFmpeg with only what a recording needs: the given
// protocols (a local file opens with "file" alone, so names such as
// "concat:" or "pipe:" never reach another protocol) and a fixed set of
// audio demuxers.
namespace FFmpegOpen {
inline const char* const kAudioFormats =
    "wav,w64,mp3,rm,aac,mov,ogg,flac,asf,aiff,au,matroska,wv,ape,amr,mpc,mpc8,tta,caf,voc";
// Stream addresses found in a .ram list may also use these.
inline const char* const kStreamFormats = ",rtsp,sdp,rtp";
inline const char* const kLocalProtocols = "file";
// Without "file": what a server sends never makes the program read a local file.
inline const char* const kStreamProtocols = "http,https,tcp,tls,rtsp,rtp,udp";
}

// Opens `url`, reads the stream information and picks the audio stream.
// On failure returns false with a reason in plain Chinese words.
bool openInput(const QString& url, const QString& formatWhitelist, const QString& protocolWhitelist,
               AVFormatContext** context, int* streamIndex, QString* error);

// A learner-readable reason for an FFmpeg error code.
QString describeAvError(int code);
// FFmpeg's own words for an error code, for the audio log.
QString ffmpegErrorText(int code);
// Writes to the audio log what failed, FFmpeg's words for `code` (if it is
// an error), and what the learner is told.
void logFFmpegFailure(const QString& what, int code, const QString& told);
