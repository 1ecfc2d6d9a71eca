#pragma once

#include <QString>
#include <QStringList>

// A .ram file: a text file of addresses, one a line. Blank lines and
// comments ("#") are skipped.
namespace RamFile {

struct Entry {
    enum Kind { LocalFile, Stream, Unsupported } kind = Unsupported;
    QString address; // a local path, or the stream's address as written
};

// The largest .ram file read.
constexpr qint64 kMaxBytes = 64 * 1024;

// False with a reason when the file cannot be read, or is no list of
// addresses: larger than kMaxBytes, or not text.
bool read(const QString& ramPath, QStringList* lines, QString* error);

// What one line names. Relative local paths are taken from the .ram file's folder.
Entry classify(const QString& line, const QString& ramFolder);

} // namespace RamFile
