#pragma once

#include <QString>

// The text without the space characters at either end. Only U+0020 counts:
// a tab or any other white space is part of a stored name or path.
QString TrimSpaces(const QString& text);
