#include "SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(instanceLog, "vorel.instance", QtWarningMsg)

// How long a later start waits for the running one to take its files, and
// for a start under way to finish setting up.
constexpr int kHandOverMs = 1000;
constexpr int kLockWaitMs = 5000;

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent),
      m_socketPath(QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                       .filePath(QStringLiteral("vorel-%1").arg(name)))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim(const QStringList& files)
{
    // Held from the check to the listening: a start at the same moment waits
    // here and then finds this one listening. A lock left by a crashed run
    // names a process that is gone and is taken over by QLockFile itself.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs))
        qCWarning(instanceLog) << "cannot take the lock" << lock.fileName() << int(lock.error());
    if (handOver(files))
        return false;
    // Nobody answers: no socket, or one left by a run that ended without
    // removing it.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        qCWarning(instanceLog) << "cannot listen on" << m_socketPath << m_server->errorString();
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::receive);
    return true;
}

bool SingleInstance::handOver(const QStringList& files)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kHandOverMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << files;
    socket.write(message);
    if (!socket.waitForBytesWritten(kHandOverMs))
        return false;
    // The running one answers once it has the whole message.
    if (!socket.waitForReadyRead(kHandOverMs)) {
        qCWarning(instanceLog) << "the running program did not answer on" << m_socketPath;
        return false;
    }
    return true;
}

void SingleInstance::receive()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            QStringList files;
            in >> files;
            if (!in.commitTransaction())
                return; // the rest is still on its way
            socket->write("1");
            socket->flush();
            // Handled after this signal has returned: the program may answer
            // with a message box, whose event loop would otherwise run inside
            // the socket's own signal and could delete the socket under it
            // when the later start hangs up.
            QTimer::singleShot(0, this, [this, files] { emit startedAgain(files); });
        });
    }
}

QStringList absoluteFileArguments(const QStringList& arguments)
{
    QStringList files;
    for (const QString& argument : arguments)
        files << QFileInfo(argument).absoluteFilePath();
    return files;
}
