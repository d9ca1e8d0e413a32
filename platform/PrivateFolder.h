#pragma once

#include <QString>

// A folder that only its user can change, as ssh asks of its own: owned by the process's
// user and writable neither by the group nor by others. Anyone else who could write to it
// could remove or replace what the program keeps there (its lock, its store, its files).
struct PrivateFolderCheck {
    enum class Outcome {
        Private,           // the user's own, writable by the user alone
        NotMade,           // missing and could not be made, or not a folder
        OwnedByAnother,    // belongs to another user
        WritableByOthers,  // the user's own, but the group or others may write to it
    };
    Outcome outcome = Outcome::NotMade;
    int error = 0;  // the system's error number when not made
};

// Checks the folder at the path (links followed, as the user may have placed it elsewhere),
// making it first when it is missing: its missing parents with the user's umask, the folder
// itself readable by its user alone (0700).
PrivateFolderCheck MakeOrCheckPrivateFolder(const QString& path);
