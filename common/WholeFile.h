#pragma once

#include <QByteArray>
#include <QString>

// Replacing a file whole: a crash, or a kill, at any moment leaves either the
// old content or the new one, never a mixture, and at most one temporary file.
namespace WholeFile {

enum class Result {
    Saved,
    NotCreated, // no temporary file could be made beside it, or the file may not be written
    NotWritten, // the content could not be written or put in place; the old file is whole
};

// Writes `bytes` to a hidden temporary file beside `path` (".name.saving-XXXXXX"),
// syncs it to disk and renames it over `path`. An existing file keeps its
// permissions, and one that may not be written is refused; a new file gets
// 0666 less the umask. The temporary file of a save that was cut off is removed
// by the next save of the same file; one that another process is still writing
// is locked and left alone. On failure `reason` holds the system's words.
Result replace(const QString& path, const QByteArray& bytes, QString* reason);

} // namespace WholeFile
