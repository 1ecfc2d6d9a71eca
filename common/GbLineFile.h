#pragma once

#include <QString>
#include <QStringList>

// The settings and list files are text files of lines in GB18030: byte for
// byte GBK for every GBK character, so files from the Windows program still
// read, and any other character of a path still round-trips.
namespace GbLineFile {

// The largest file read. Every file the program writes is a few kilobytes, and
// a hand-made list of hundreds of long paths still fits; anything larger is
// not one of these files, and reading it would hold all of it in memory and
// in a window.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

struct LineFileContent {
    enum Status {
        Ok,      // lines holds every line of the file (none for an empty file)
        Missing, // there is no such file: callers usually fall back to defaults
        Failed,  // the file is there but could not be read; error says why
    };
    Status status = Missing;
    QStringList lines;
    QString error;
};

// Reads every line. CR LF, a lone CR and a lone LF each end a line; a last
// line without a terminator still counts, and a final terminator adds no
// empty line.
//
// The text is GB18030, except where the bytes say otherwise beyond doubt:
// a byte-order mark (UTF-8, UTF-16), UTF-16 without one (GB18030 text never
// holds a zero byte), or UTF-8 that is not valid GB18030. A file with zero
// bytes in it that is no UTF-16 text, one larger than kMaxFileBytes, and
// anything but a plain file (a folder, a named pipe) are Failed, unread.
LineFileContent readGbLines(const QString& path);

// Replaces the file with the lines, each followed by CR LF, through
// WholeFile::replace: a failed or interrupted save leaves the old file whole.
// On failure returns false and, when error is given, sets it to a reason a
// learner can read.
bool writeGbLines(const QString& path, const QStringList& lines, QString* error);

// True when writeGbLines would store `lines` so that readGbLines reads the
// same lines back. Not so for lines read from a file in another encoding
// that hold a NUL (a zero byte marks a file as binary), or whose GB18030
// bytes happen to be valid UTF-8 and are read as that; nor for a file that
// would pass kMaxFileBytes.
bool readsBackAs(const QStringList& lines);

} // namespace GbLineFile
