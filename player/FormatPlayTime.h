#pragma once

#include <QString>

// Milliseconds as the time labels show them: "mm:ss.t", truncating. From 100
// minutes on the minutes take as many digits as they need ("185:07.3"), so
// that a long lecture never reads as its start again.
QString FormatPlayTime(qint64 ms);
