#include "WholeFile.h"

#include "FilesLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {

namespace {

QString temporaryPrefix(const QFileInfo& target)
{
    return QLatin1Char('.') + target.fileName() + QLatin1String(".saving-");
}

// Temporary files whose writer is gone: a live writer holds a lock on its own.
void removeAbandoned(const QDir& folder, const QString& prefix)
{
    // Compared by hand: the file's own name may hold characters that a name filter takes as wildcards.
    const QStringList all = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : all) {
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// A new temporary file, created with 0666 less the umask and locked while this
// save lasts. It is made again when a cleaning save removed it between its
// creation and its lock.
int createLocked(const QDir& folder, const QString& prefix, QByteArray* path)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        *path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        struct stat opened, named;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0 && ::stat(path->constData(), &named) == 0
            && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

void logFailure(const QString& path, const QString& step, const QString& reason)
{
    qCWarning(filesLog).noquote() << QStringLiteral("save of %1 failed: could not %2: %3").arg(path, step, reason);
}

} // namespace

Result replace(const QString& path, const QByteArray& bytes, QString* reason)
{
    QFileInfo target(path);
    // A link is followed: the file it names is replaced, and the link stays.
    if (target.isSymLink())
        target = QFileInfo(target.symLinkTarget());
    if (target.exists() && !target.isDir() && !target.isWritable()) {
        *reason = qt_error_string(EACCES);
        logFailure(path, QStringLiteral("write the file"), *reason);
        return Result::NotCreated;
    }
    const QDir folder = target.absoluteDir();
    const QString prefix = temporaryPrefix(target);
    removeAbandoned(folder, prefix);

    QByteArray temporary;
    const int fd = createLocked(folder, prefix, &temporary);
    if (fd < 0) {
        *reason = qt_error_string(errno);
        logFailure(path, QStringLiteral("create a temporary file in %1").arg(folder.path()), *reason);
        return Result::NotCreated;
    }
    const QByteArray finalPath = QFile::encodeName(target.absoluteFilePath());
    struct stat old;
    const bool existed = ::stat(finalPath.constData(), &old) == 0 && S_ISREG(old.st_mode);
    // The step that failed, for the log; none when the new content is in place.
    const char* failedStep = nullptr;
    if (!writeAll(fd, bytes))
        failedStep = "write the temporary file";
    else if (existed && ::fchmod(fd, old.st_mode & 07777) != 0)
        failedStep = "give the temporary file the file's permissions";
    else if (::fsync(fd) != 0)
        failedStep = "sync the temporary file";
    else if (::rename(temporary.constData(), finalPath.constData()) != 0)
        failedStep = "rename the temporary file over it";
    const int error = errno;
    if (failedStep)
        ::unlink(temporary.constData());
    ::close(fd);
    if (failedStep) {
        *reason = qt_error_string(error);
        logFailure(path, QString::fromLatin1(failedStep), *reason);
        return Result::NotWritten;
    }
    return Result::Saved;
}

} // namespace WholeFile
