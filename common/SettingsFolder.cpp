/*
 * Decides where settings and the note file live. A portable copy uses its program folder; an
 * installed one uses a vorel folder under the user's standard config or data location. forSettings
 * creates that folder and seeds it with the shipped defaults the user lacks, while forNote only
 * creates it. Both return the folder even when creating it fails.
 */
#include "SettingsFolder.h"

#include "FilesLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace SettingsFolder {

namespace {

QString userFolder(QStandardPaths::StandardLocation base)
{
    return QDir(QStandardPaths::writableLocation(base)).filePath(QStringLiteral("vorel"));
}

bool makeFolder(const QString& folder, QString* error)
{
    if (QDir().mkpath(folder))
        return true;
    const QString reason = QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(folder));
    qCWarning(filesLog) << reason;
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool isPortable(const QString& programFolder)
{
    const QFileInfo folder(programFolder);
    // A missing or unwritable folder is never portable, and a writable one holding the installed
    // mark is not portable either.
    return folder.isDir() && folder.isWritable()
        && !QFileInfo::exists(QDir(programFolder).filePath(QLatin1String(kInstalledMark)));
}

QString userConfigFolder() { return userFolder(QStandardPaths::GenericConfigLocation); }
QString userDataFolder() { return userFolder(QStandardPaths::GenericDataLocation); }

QString forSettings(const QString& programFolder, QString* error)
{
    if (isPortable(programFolder))
        return programFolder;
    const QString folder = userConfigFolder();
    // When mkpath fails, no default is copied, and the caller still gets the folder path.
    if (!makeFolder(folder, error))
        return folder;
    for (const QString& name : kShippedDefaults) {
        const QString mine = file(folder, name);
        const QString shipped = file(programFolder, name);
        // A file the user has, from an earlier start or copied by hand, stays.
        if (QFileInfo::exists(mine) || !QFileInfo::exists(shipped))
            continue;
        // A failed copy is logged and skipped; the file stays absent, so the next start tries it
        // again.
        if (!QFile::copy(shipped, mine)) {
            qCWarning(filesLog) << "cannot copy the default" << shipped << "to" << mine;
            continue;
        }
        // The copy keeps the shipped file's read-only mode; the user's must take saves.
        QFile::setPermissions(mine, QFile::permissions(mine) | QFile::ReadOwner | QFile::WriteOwner);
    }
    return folder;
}

QString forNote(const QString& programFolder, QString* error)
{
    if (isPortable(programFolder))
        return programFolder;
    const QString folder = userDataFolder();
    // Unlike forSettings, there is nothing to seed, so the outcome of makeFolder only reaches the
    // caller through error.
    makeFolder(folder, error);
    return folder;
}

QString file(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

} // namespace SettingsFolder
