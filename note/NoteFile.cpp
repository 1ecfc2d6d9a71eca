/*
 * Reads and writes the exercise book as GB18030 text. load treats a missing file as an empty book
 * with ok set; any other failure leaves ok false with a reason. Line ends become \n in memory, and
 * save turns them back into CR LF before handing the bytes to WholeFile::replace.
 */
#include "NoteFile.h"

#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace NoteFile {

Loaded load(const QString& path)
{
    Loaded loaded;
    QFile file(path);
    // A missing file is a new, empty book rather than an error, so its first save creates it.
    if (!QFileInfo::exists(path)) {
        loaded.ok = true;
        return loaded;
    }
    QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        loaded.error = QStringLiteral("本程序无法使用GB18030编码");
        return loaded;
    }
    if (QFileInfo(path).isDir()) {
        loaded.error = QStringLiteral("这是一个文件夹，不是文件");
        return loaded;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        loaded.error = file.errorString();
        return loaded;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        loaded.error = file.errorString();
        return loaded;
    }
    QString text = decoder.decode(bytes);
    // CR LF is replaced first and any lone CR after it, so each line end becomes exactly one \n
    // and never two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    loaded.ok = true;
    loaded.text = text;
    return loaded;
}

bool save(const QString& path, const QString& text, QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return fail(QStringLiteral("本程序无法使用GB18030编码"));
    QString lines = text;
    lines.replace(u'\n', QStringLiteral("\r\n"));
    const QByteArray bytes = encoder.encode(lines);
    // A text the encoder cannot turn into GB18030 is refused before the file is touched, and the
    // old file stays as it was.
    if (encoder.hasError())
        return fail(QStringLiteral("内容中含有无效字符"));

    QString reason;
    // Any result other than Saved counts as a failure and carries the reason that replace gave.
    if (WholeFile::replace(path, bytes, &reason) != WholeFile::Result::Saved)
        return fail(reason);
    return true;
}

} // namespace NoteFile
