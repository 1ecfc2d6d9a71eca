#pragma once

#include <QLoggingCategory>

// The audio layer's diagnostic log, "vorel.audio": FFmpeg's and libpulse's
// own words beside the reasons the learner is told. Off unless turned on:
// QT_LOGGING_RULES="vorel.audio=true" logs everything (FFmpeg's chatter as
// debug messages), "vorel.audio.warning=true" only the failures.
Q_DECLARE_LOGGING_CATEGORY(audioLog)
