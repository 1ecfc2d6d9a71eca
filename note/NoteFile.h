#pragma once

#include <QString>

// The exercise book's text on disk: one file in GB18030, lines ended by CR LF.
namespace NoteFile {

struct Loaded {
    bool ok = false;   // false when the file is there but cannot be read
    QString text;      // empty for a missing file: a new book
    QString error;     // why it could not be read, in words a learner can read
};

Loaded load(const QString& path);

// Replaces the file with `text` as a whole: the new content goes to a
// temporary file beside it that is renamed over the old one, so a crash at
// any moment leaves either the old text or the new one, never a mixture.
bool save(const QString& path, const QString& text, QString* error);

} // namespace NoteFile
