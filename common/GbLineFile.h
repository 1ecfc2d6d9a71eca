#pragma once

#include <QString>
#include <QStringList>

// The settings and list files are text files of lines in GB18030: byte for
// byte GBK for every GBK character, so files from the Windows program still
// read, and any other character of a path still round-trips.
namespace GbLineFile {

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
LineFileContent readGbLines(const QString& path);

// Replaces the file with the lines, each followed by CR LF. The new content
// goes to a temporary file beside it that is renamed over the old one, so a
// failed or interrupted save leaves the old file whole. On failure returns
// false and, when error is given, sets it to a reason a learner can read.
bool writeGbLines(const QString& path, const QStringList& lines, QString* error);

} // namespace GbLineFile
