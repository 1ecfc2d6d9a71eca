#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

// The readers take a path, so each input is written to a file in a folder of
// the run's own, removed when the run ends. It lies in memory (/dev/shm) where
// there is such a folder: on a disk, truncating and rewriting the same file a
// thousand times a second costs more than reading it.
inline QString FuzzFolder()
{
    static const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                     : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/vorel-fuzz-XXXXXX"));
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
