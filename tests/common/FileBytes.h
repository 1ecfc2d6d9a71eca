#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes a file holds as stored, or "<missing>" when it cannot be read,
// so that a comparison with the bytes a test expects names the fault.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
