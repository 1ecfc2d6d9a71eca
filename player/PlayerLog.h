#pragma once

#include <QLoggingCategory>

// "vorel.player": what the player was asked to do and the states it entered
// (debug messages), and every failure it told the learner of, with the
// reason the player that failed gave (warnings). Silent unless turned on, for
// example with QT_LOGGING_RULES="vorel.player=true".
Q_DECLARE_LOGGING_CATEGORY(playerLog)
