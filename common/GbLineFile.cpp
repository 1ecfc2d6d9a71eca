#include "GbLineFile.h"

#include "FilesLog.h"
#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <optional>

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

// UTF-16 text without a byte-order mark, or nothing: strict, and without
// control characters other than tab and line breaks, which binary data has.
// The zero bytes of its ASCII characters tell the byte order: the high byte
// comes second in little-endian text.
std::optional<QString> unmarkedUtf16(const QByteArray& bytes)
{
    qsizetype zerosSecond = 0;
    for (qsizetype i = 1; i < bytes.size(); i += 2)
        zerosSecond += bytes.at(i) == 0;
    const bool littleEndian = zerosSecond * 2 > bytes.count('\0');
    QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    const bool control = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n';
    });
    if (decoder.hasError() || control)
        return std::nullopt;
    return text;
}

// The text of the bytes, or nothing when they are not text. GB18030 is the
// files' encoding; another is taken only where GB18030 cannot be meant, so
// that no file this program or its Windows forerunner wrote reads otherwise.
std::optional<QString> decodeText(const QByteArray& bytes, QStringDecoder& gb)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringConverter::Utf8)(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE)(bytes.mid(2));
    if (bytes.contains('\0'))
        return unmarkedUtf16(bytes);
    // A file from a Linux editor is UTF-8. Its Chinese often reads as valid
    // GB18030 too, but GBK text is almost never valid UTF-8 as a whole once it
    // holds a few characters of three bytes there: UTF-8 is taken then, or
    // when the bytes are not GB18030 at all. Short UTF-8 stays GB18030.
    const QString text = gb.decode(bytes);
    const auto longCharacters = std::count_if(bytes.begin(), bytes.end(), [](char b) { return quint8(b) >= 0xE0; });
    if (gb.hasError() || longCharacters >= 3) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString asUtf8 = utf8.decode(bytes);
        if (!utf8.hasError())
            return asUtf8;
    }
    // Bytes that are not GB18030 become U+FFFD: the rest of the file still loads.
    return text;
}

// The learner's sentence goes into the content; the log also gets the path
// and, where there are any, the system's own words.
LineFileContent readFailure(const QString& path, const QString& sentence, const QString& systemWords)
{
    qCWarning(filesLog).noquote()
        << QStringLiteral("read of %1 failed: %2; the learner is told: %3").arg(path, systemWords, sentence);
    LineFileContent content;
    content.status = LineFileContent::Failed;
    content.error = sentence;
    return content;
}

bool writeFailure(const QString& path, QString* error, const QString& sentence, const QString& systemWords)
{
    qCWarning(filesLog).noquote()
        << QStringLiteral("save of %1 failed: %2; the learner is told: %3").arg(path, systemWords, sentence);
    if (error)
        *error = sentence;
    return false;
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
    const QFileInfo info(path);
    if (!info.exists()) {
        content.status = LineFileContent::Missing;
        content.error = QStringLiteral("文件不存在");
        return content;
    }
    if (info.isDir())
        return readFailure(path, QStringLiteral("这是一个文件夹，不是文件"), QStringLiteral("it is a folder"));
    // Opening a named pipe or a device would wait for a writer, or never end.
    if (!info.isFile())
        return readFailure(path, QStringLiteral("这不是普通文件"), QStringLiteral("it is not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const int reason = errno;
        const QString systemWords = file.errorString();
        if (reason == EACCES || reason == EPERM || !info.isReadable())
            return readFailure(path, QStringLiteral("没有权限读取该文件"), systemWords);
        return readFailure(path, QStringLiteral("无法读取该文件: ") + systemWords, systemWords);
    }

    // One byte past the limit tells a file that is too large, without reading it all.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return readFailure(path, QStringLiteral("无法读取该文件: ") + file.errorString(), file.errorString());
    if (bytes.size() > kMaxFileBytes)
        return readFailure(path, QStringLiteral("文件太大 (超过 %1 KB)，不是本程序的文件").arg(kMaxFileBytes / 1024),
                           QStringLiteral("it is larger than %1 bytes").arg(kMaxFileBytes));

    QStringDecoder gb(codecName, QStringConverter::Flag::Stateless);
    if (!gb.isValid())
        return readFailure(path, noCodecReason(), QStringLiteral("Qt has no GB18030 codec (built without ICU)"));
    const std::optional<QString> text = decodeText(bytes, gb);
    if (!text)
        return readFailure(path, QStringLiteral("这不是文本文件"), QStringLiteral("its bytes are not text"));
    content.status = LineFileContent::Ok;
    content.lines = splitLines(*text);
    return content;
}

bool writeGbLines(const QString& path, const QStringList& lines, QString* error)
{
    QString text;
    for (const QString& line : lines) {
        // A line break inside a line would read back as two lines and shift
        // every line after it, so such content is refused, not written.
        if (line.contains(u'\r') || line.contains(u'\n'))
            return writeFailure(path, error, QStringLiteral("内容中含有换行符，无法保存"),
                                QStringLiteral("a line holds a line break"));
        text += line;
        text += QStringLiteral("\r\n");
    }

    QStringEncoder encoder(codecName, QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return writeFailure(path, error, noCodecReason(), QStringLiteral("Qt has no GB18030 codec (built without ICU)"));
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) {
        // Only a broken string (an unpaired surrogate) gets here; writing a
        // substitute byte would silently change a stored path.
        return writeFailure(path, error, QStringLiteral("内容中含有无效字符，无法保存"),
                            QStringLiteral("a line holds an unpaired surrogate"));
    }

    QString reason;
    switch (WholeFile::replace(path, bytes, &reason)) {
    case WholeFile::Result::Saved:
        return true;
    case WholeFile::Result::NotCreated:
        return writeFailure(path, error, writeFailureReason(path, reason), reason);
    case WholeFile::Result::NotWritten:
        return writeFailure(path, error,
                            QFileInfo(path).isDir() ? QStringLiteral("这是一个文件夹，不能写入")
                                                    : QStringLiteral("无法写入该文件: ") + reason,
                            reason);
    }
    return false;
}

bool readsBackAs(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        if (line.contains(u'\r') || line.contains(u'\n'))
            return false;
        text += line;
        text += QStringLiteral("\r\n");
    }
    QStringEncoder encoder(codecName, QStringConverter::Flag::Stateless);
    QStringDecoder gb(codecName, QStringConverter::Flag::Stateless);
    if (!encoder.isValid() || !gb.isValid())
        return false;
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError() || bytes.size() > kMaxFileBytes)
        return false;
    const std::optional<QString> back = decodeText(bytes, gb);
    return back && splitLines(*back) == lines;
}

} // namespace GbLineFile
