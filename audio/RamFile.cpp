#include "RamFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace RamFile {

bool read(const QString& ramPath, QStringList* lines, QString* error)
{
    const QFileInfo info(ramPath);
    if (!info.exists()) {
        *error = QStringLiteral("文件不存在");
        return false;
    }
    // A named pipe or a device would keep the open waiting, or never end.
    if (!info.isFile()) {
        *error = info.isDir() ? QStringLiteral("这是一个文件夹,不是声音文件") : QStringLiteral("这不是普通文件");
        return false;
    }
    QFile file(ramPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取该文件: %1").arg(file.errorString());
        return false;
    }
    // A list of addresses is a few lines; one byte past the limit tells a larger file without reading it.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) {
        *error = QStringLiteral("文件太大,不是.ram列表");
        return false;
    }
    // Text never holds a zero byte: this is a recording or some other file named .ram.
    if (bytes.contains('\0')) {
        *error = QStringLiteral("这不是.ram列表 (文件内容不是文字)");
        return false;
    }
    // Lists made on this system are UTF-8; older ones are in the Chinese code page.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QStringDecoder("GB18030")(bytes);
    lines->clear();
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            lines->append(line);
    }
    return true;
}

Entry classify(const QString& line, const QString& ramFolder)
{
    const QString lower = line.toLower();
    if (lower.startsWith(QLatin1String("file://"))) {
        const QString local = QUrl(line).toLocalFile();
        return local.isEmpty() ? Entry{} : Entry{Entry::LocalFile, local};
    }
    for (const char* scheme : {"http://", "https://", "rtsp://"})
        if (lower.startsWith(QLatin1String(scheme)))
            return {Entry::Stream, line};
    // Any other scheme ("concat:", "pipe:", "data:", "ftp://", ...) is refused; a
    // single letter before the colon is a drive, not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(line).hasMatch())
        return {};
    return {Entry::LocalFile, QDir(ramFolder).absoluteFilePath(line)};
}

} // namespace RamFile
