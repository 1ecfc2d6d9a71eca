#pragma once

#include "GbLineFile.h"

#include <QString>
#include <QStringList>


// Voice lists (.lst): one recording's full path a line, each line ended by
// CR LF, in GB18030 like every other file of the program. Line order is play
// order.

// The most entries of a list the player takes.
constexpr int kMaxPlayListEntries = 14;

// Every line exactly as stored, spaces and empty lines included, for editing.
GbLineFile::LineFileContent ReadListLines(const QString& path);

// The entries to play: each line trimmed of the space character at both
// ends (tabs stay); of a file of more than 14 lines, its first 14.
//
// A file that cannot be read, or one without a single line, leaves `entries`
// as they were and returns false with the reason in `error`.
bool LoadPlayList(const QString& path, QStringList* entries, QString* error);

// Replaces the file with the entries, each followed by CR LF. The old file
// stays whole when the new one cannot be written; the reason is then in `error`.
bool WriteListLines(const QString& path, const QStringList& entries, QString* error);

// The last two characters of the entry (all of it when shorter): the kind of
// recording as far as a list is concerned (wav gives "av", ram gives "am").
QString TypeSuffix(const QString& entry);

// True when every entry's suffix equals the first entry's, case and all: a
// list of wav and WAV, or of ra and ram, is not of one type. Callers refuse
// an empty list before asking.
bool HasUniformType(const QStringList& entries);
