#include "PlayerLog.h"

// Only critical messages pass by default, and none is ever written: the
// category's messages appear only when a logging rule asks for them.
Q_LOGGING_CATEGORY(playerLog, "vorel.player", QtCriticalMsg)
