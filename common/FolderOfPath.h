#pragma once

#include <QString>

// The folder part of a path, separator included: "C:\课文\unit1.wav" gives
// "C:\课文\". Both '/' and '\' count as separators, since stored paths come
// from Windows and from here alike. Leading and trailing spaces are ignored;
// a path without a separator gives the empty string.
QString FolderOfPath(const QString& path);
