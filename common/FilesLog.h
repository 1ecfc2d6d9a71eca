#pragma once

#include <QLoggingCategory>

// "vorel.files": why a settings, list or note file could not be read or
// written, in the system's own words and with the path, beside the sentence
// the learner was shown, each as a warning. Silent unless turned on, for
// example with QT_LOGGING_RULES="vorel.files=true".
Q_DECLARE_LOGGING_CATEGORY(filesLog)
