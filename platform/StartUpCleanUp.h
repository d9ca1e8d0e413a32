#pragma once

#include <QRegularExpression>
#include <QString>

// The removal, at start-up, of what earlier runs left in the data folder. Only what this
// program made goes, and never through a symbolic link: each entry is judged by what it is
// itself, and a link is at most removed as a link, its target untouched. The folder itself
// is reached as the program reaches it elsewhere (a data folder that is a link of the user's
// own making is followed).

// Removes the regular files of the folder whose whole name matches; links, folders and
// anything else of that name stay.
void RemoveLeftOverFiles(const QString& folder, const QRegularExpression& name);

// Removes the copy folders that earlier installer starts left in the folder, with what they
// hold: real folders (not links) named "installer-" and six letters or digits, as mkdtemp
// makes them, owned by this user with mode 0700. A folder that differs in any of these stays.
void RemoveInstallerCopies(const QString& folder);
