#pragma once

#include "GbLineFile.h"

#include <QString>
#include <QStringList>

#include <array>

// Voice lists (.lst): one recording's full path a line, each line ended by
// CR LF, in GB18030 like every other file of the program. Line order is play
// order. The end marker "end" that the player keeps after the last entry is
// never written to a file.

// The player's slots: 1 to 15 hold the list's entries followed by "end"; slot 0 is unused.
using PlayListSlots = std::array<QString, 16>;

// The most entries the player holds: one slot is kept for the end marker.
constexpr int kMaxPlayListEntries = 14;

// Every line exactly as stored, spaces and empty lines included, for editing.
GbLineFile::LineFileContent ReadListLines(const QString& path);

// Fills the player's slots for playing: each line trimmed of the space
// character at both ends (tabs stay) into slots 1, 2, ..., then "end" into
// the slot after the last entry; later slots keep what they held. A file of
// more than 14 lines loads its first 14 and "end" into slot 15.
//
// A file that cannot be read, or one without a single line, leaves every slot
// as it was and returns false with the reason in `error`.
bool LoadPlayList(const QString& path, PlayListSlots& playList, QString* error);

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
