#include "AudioLog.h"

// Only critical messages are on by default, and the audio layer writes none:
// nothing is printed until a logging rule turns the category on.
Q_LOGGING_CATEGORY(audioLog, "vorel.audio", QtCriticalMsg)
