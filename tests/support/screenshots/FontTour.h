#pragma once

#include <QString>

class XvfbSession;

// The second tour of `make screenshots`: the pop-up, the notification list, the settings page
// with fifteen long feed addresses and the feed selector's drop-down, in other fonts and
// scripts; in DejaVu and Noto also the pop-up with titles a little over one line, and the
// focus on a button and on a list item. Each set of pictures is taken by a child process of this program
// (ShowFontShots) on the same X session, with a fontconfig file of its own that gives the fonts of the set for
// "Tahoma", "Segoe UI" and sans-serif; the machine's font set is left as it is.
void RunFontTour(const XvfbSession& session, const QString& folder);

// A fontconfig file's text that gives family first for the families the notifier asks for,
// then fontconfig's own choice (the CJK fallback among it) for what the family lacks.
QString FontConfiguration(const char* family);

// The child's side: "--font-shots FOLDER SET" takes the pictures of the set.
bool IsFontShotsCall(int argc, char** argv);
int ShowFontShots(int argc, char** argv);
