#include "GbLineFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>

namespace GbLineFile {

namespace {

// Qt provides GB18030 only through ICU; without it the converters are invalid
// and the files are refused rather than read or written in another encoding.
constexpr const char* codecName = "GB18030";

QString noCodecReason()
{
    return QStringLiteral("本程序无法使用GB18030编码");
}

// Splits decoded text, never raw bytes: a GBK character's second byte may look
// like an ASCII character (淺 is 9C 5C, the second byte being '\').
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

void setError(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
}

QString writeFailureReason(const QString& path, const QString& qtReason)
{
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("文件夹不存在");
    if (target.isDir())
        return QStringLiteral("这是一个文件夹，不能写入");
    if (!folder.isWritable() || (target.exists() && !target.isWritable()))
        return QStringLiteral("没有权限写入该文件");
    return QStringLiteral("无法写入该文件: ") + qtReason;
}

} // namespace

LineFileContent readGbLines(const QString& path)
{
    LineFileContent content;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QFileInfo info(path);
        if (!info.exists()) {
            content.status = LineFileContent::Missing;
            content.error = QStringLiteral("文件不存在");
        } else {
            content.status = LineFileContent::Failed;
            if (info.isDir())
                content.error = QStringLiteral("这是一个文件夹，不是文件");
            else if (!info.isReadable())
                content.error = QStringLiteral("没有权限读取该文件");
            else
                content.error = QStringLiteral("无法读取该文件: ") + file.errorString();
        }
        return content;
    }

    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        content.status = LineFileContent::Failed;
        content.error = QStringLiteral("无法读取该文件: ") + file.errorString();
        return content;
    }

    // The whole content is decoded in one go, so no state is carried over.
    // Bytes that are not GB18030 become U+FFFD: the rest of the file still loads.
    QStringDecoder decoder(codecName, QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        content.status = LineFileContent::Failed;
        content.error = noCodecReason();
        return content;
    }
    const QString text = decoder.decode(bytes);
    content.status = LineFileContent::Ok;
    content.lines = splitLines(text);
    return content;
}

bool writeGbLines(const QString& path, const QStringList& lines, QString* error)
{
    QString text;
    for (const QString& line : lines) {
        // A line break inside a line would read back as two lines and shift
        // every line after it, so such content is refused, not written.
        if (line.contains(u'\r') || line.contains(u'\n')) {
            setError(error, QStringLiteral("内容中含有换行符，无法保存"));
            return false;
        }
        text += line;
        text += QStringLiteral("\r\n");
    }

    QStringEncoder encoder(codecName, QStringConverter::Flag::Stateless);
    if (!encoder.isValid()) {
        setError(error, noCodecReason());
        return false;
    }
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) {
        // Only a broken string (an unpaired surrogate) gets here; writing a
        // substitute byte would silently change a stored path.
        setError(error, QStringLiteral("内容中含有无效字符，无法保存"));
        return false;
    }

    // Unbuffered, so that a short write (disk full, size limit) shows in the
    // return value of write(): QSaveFile would otherwise commit whatever part
    // of its buffer reached the disk.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, writeFailureReason(path, file.errorString()));
        return false;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        // A short write sets no error on the file; the system's reason is in errno.
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                                     : qt_error_string(errno);
        file.cancelWriting();
        setError(error, QStringLiteral("无法写入该文件: ") + reason);
        return false;
    }
    if (!file.commit()) {
        setError(error, QStringLiteral("无法写入该文件: ") + file.errorString());
        return false;
    }
    return true;
}

} // namespace GbLineFile
