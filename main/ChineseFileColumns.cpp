/*
 * Rewrites three display columns of a QFileSystemModel in Chinese: sizes through sizeText, types
 * through typeText, and modified times through a Chinese locale. Any other role or column, or a
 * source model that is not a file system model, passes through unchanged.
 */
#include "ChineseFileColumns.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLocale>

namespace {

// The columns of Qt's file system model.
enum Column { Name, Size, Type, Modified };

// Roots and folders are named by what they are, and a symbolic link that Qt labels "Alias" becomes
// a shortcut. "xyz File" loses its five-character " File" suffix and becomes "xyz 文件".
QString typeText(const QFileInfo& info, const QString& shown)
{
    if (info.isRoot())
        return QStringLiteral("驱动器");
    if (info.isDir())
        return QStringLiteral("文件夹");
    if (info.isSymLink() && shown == QLatin1String("Alias"))
        return QStringLiteral("快捷方式");
    // The type database's own names are already in the program's language;
    // only Qt's fallbacks for a type it does not know are English.
    if (shown == QLatin1String("File"))
        return QStringLiteral("文件");
    if (shown.endsWith(QLatin1String(" File")))
        return shown.chopped(5) + QStringLiteral(" 文件");
    return shown;
}

} // namespace

QString ChineseFileColumns::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double size = double(bytes);
    int unit = -1;
    // Example: 1,500,000 bytes gives 1464.8 after one division (KB) and 1.43 after two, shown as
    // "1.4 MB". unit stops at 3, so larger sizes stay in TB.
    while (size >= 1024 && unit < 3) {
        size /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(QLocale(QLocale::Chinese, QLocale::China).toString(size, 'f', 1),
                                       QLatin1String(units[unit]));
}

QVariant ChineseFileColumns::data(const QModelIndex& index, int role) const
{
    const QVariant shown = QIdentityProxyModel::data(index, role);
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return shown;
    const QFileInfo info = files->fileInfo(mapToSource(index));
    switch (index.column()) {
    case Size:
        // Folders keep the model's own size entry.
        return info.isDir() ? shown : QVariant(sizeText(info.size()));
    case Type:
        return typeText(info, shown.toString());
    case Modified:
        return QLocale(QLocale::Chinese, QLocale::China).toString(info.lastModified(), QStringLiteral("yyyy/M/d H:mm"));
    default:
        return shown;
    }
}
