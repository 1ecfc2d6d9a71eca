/*
 * start, stop and setCanAct each decide afresh whether the inner QTimer runs, which it does only
 * while on and able to act.
 */
#include "RestingTimer.h"

RestingTimer::RestingTimer(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &RestingTimer::timeout);
}

void RestingTimer::start()
{
    m_on = true;
    // A start restarts the period, as QTimer::start does.
    if (m_canAct)
        m_timer.start();
}

void RestingTimer::stop()
{
    m_on = false;
    arm();
}

void RestingTimer::setCanAct(bool canAct)
{
    m_canAct = canAct;
    arm();
}

void RestingTimer::arm()
{
    const bool ticking = m_on && m_canAct;
    // A running timer is left running, so repeating setCanAct(true) keeps its period.
    if (ticking && !m_timer.isActive())
        m_timer.start();
    else if (!ticking)
        m_timer.stop();
}
