#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One window per program and user. The first start listens on a local
// socket in the user's runtime folder; a later start hands its files to it
// over that socket and ends. A socket left by a run that crashed answers no
// one and is taken over. A lock file beside the socket makes the check and
// the listening one step, so that two starts at the same moment leave one
// program running.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` names the program's socket ("rivazezi" gives vorel-rivazezi).
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running one and should open its
    // window; false when a running one took `files` (absolute paths) and
    // this process should end. A runtime folder where no socket can be made
    // gives true: a second window is better than none.
    bool claim(const QStringList& files);

    QString socketPath() const { return m_socketPath; }

signals:
    // A later start asked to be this one: its files, empty when it gave none.
    void startedAgain(const QStringList& files);

private:
    bool handOver(const QStringList& files);
    void receive();

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};

// The command line's files as absolute paths, for a running program whose
// working folder is not this one's.
QStringList absoluteFileArguments(const QStringList& arguments);
