#pragma once

#include "GbLineFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

// The readers take a path, so each input is written to a file in a folder of
// the run's own under TMPDIR, removed when the run ends. scripts/fuzz.sh
// points TMPDIR into memory (/dev/shm): on a disk, truncating and rewriting
// the same file a thousand times a second costs more than reading it.
inline QString FuzzFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vorel-fuzz-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    return dir.path();
}

inline QString WriteFuzzFile(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = FuzzFolder() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}

// A broken promise of the reader under test: stops the run like a crash.
#define FUZZ_CHECK(condition)                                                                                     \
    do {                                                                                                          \
        if (!(condition)) {                                                                                       \
            fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                        \
            std::abort();                                                                                         \
        }                                                                                                         \
    } while (0)

// The line-file reader reads whatever it takes for text, and refuses what it
// does not (binary bytes, a file too large to be a setting) with a reason.
// True when the lines are there to be checked.
inline bool ReadAsText(const GbLineFile::LineFileContent& content)
{
    FUZZ_CHECK(content.status == GbLineFile::LineFileContent::Ok
               || (content.status == GbLineFile::LineFileContent::Failed && !content.error.isEmpty()));
    return content.status == GbLineFile::LineFileContent::Ok;
}
