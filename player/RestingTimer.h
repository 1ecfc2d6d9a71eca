#pragma once

#include <QObject>
#include <QTimer>

// A periodic timer whose tick can act only in some states. It keeps the
// on/off state it is given (start, stop and isActive read as a QTimer's
// would), but the QTimer under it runs only while it is on and its owner has
// said that a tick could act: a timer that would tick for nothing rests, and
// an idle window is not woken for it.
class RestingTimer : public QObject {
    Q_OBJECT
public:
    explicit RestingTimer(QObject* parent = nullptr);

    void setInterval(int ms) { m_timer.setInterval(ms); }
    int interval() const { return m_timer.interval(); }
    void setTimerType(Qt::TimerType type) { m_timer.setTimerType(type); }

    void start();
    void stop();
    bool isActive() const { return m_on; }

    // Whether a tick could act now; the owner says so whenever that changes.
    void setCanAct(bool canAct);
    // Whether ticks actually arrive: on, and able to act.
    bool isTicking() const { return m_timer.isActive(); }

signals:
    void timeout();

private:
    void arm();

    QTimer m_timer;
    bool m_on = false;
    bool m_canAct = false;
};
