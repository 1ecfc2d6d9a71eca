#pragma once

#include <QString>

// path.ini: one line, the folder of the file last chosen in any file dialog,
// where the next dialog starts.
namespace PathIni {

// The remembered folder; empty when there is none (no file, or no line).
QString folder(const QString& pathIniFile);

// Rewrites path.ini with the folder of `chosen`. On failure returns false
// with the reason in `error`; the old file stays whole.
bool remember(const QString& pathIniFile, const QString& chosen, QString* error);

} // namespace PathIni
