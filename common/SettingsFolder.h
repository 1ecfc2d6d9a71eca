#pragma once

#include <QString>
#include <QStringList>

// Where a program of the system keeps the files it writes. A portable copy
// (the build folder, a copy on a USB stick) keeps them beside its programs;
// an installed copy keeps them in each user's folders, since its program
// folder belongs to the system. This is the one place that decides; every
// settings file's path comes from here.
namespace SettingsFolder {

// The file that `cmake --install` puts into the program folder of an
// installed copy. Root can write anywhere, so writability alone cannot tell
// an installed copy from a portable one.
inline constexpr char kInstalledMark[] = "installed-copy";

// The settings files shipped as defaults, copied into a user's folder on
// the first start of an installed copy.
inline const QStringList kShippedDefaults{QStringLiteral("exam.ini"), QStringLiteral("path.ini"),
                                          QStringLiteral("special.ini")};

// True when the program in `programFolder` keeps its files beside itself:
// the folder is writable for this user and not an installed copy.
bool isPortable(const QString& programFolder);

// The user's folders of an installed copy: ~/.config/vorel for the
// settings, ~/.local/share/vorel for the exercise book (XDG_CONFIG_HOME and
// XDG_DATA_HOME move them).
QString userConfigFolder();
QString userDataFolder();

// The folder for rivazezi's settings files (path.ini, exam.ini, special.ini,
// study.ini and those to come). For an installed copy it is created, and
// each shipped default the user does not have yet is copied there from the
// program folder; a file the user already has is never touched. A failure
// to create it is said in `error` (the folder is still returned: each save
// then reports its own failure).
QString forSettings(const QString& programFolder, QString* error = nullptr);

// The folder for the exercise book's note.txt, given the book's own program
// folder (app/ of the player's); created for an installed copy.
QString forNote(const QString& programFolder, QString* error = nullptr);

// `name` in `folder`: the one way a settings file's path is built.
QString file(const QString& folder, const QString& name);

} // namespace SettingsFolder
