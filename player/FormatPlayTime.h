#pragma once

#include <QString>

// Milliseconds as the time labels show them: "mm:ss.t", truncating. Minutes
// keep two digits only, so 100 minutes read "00:00.0".
QString FormatPlayTime(qint64 ms);
