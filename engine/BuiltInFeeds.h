#pragma once

#include <QString>

// The addresses of the two built-in feeds that every store holds ("Actualités de Corvanelle"
// and "Journal des lignées"). They are the build settings CORVANELLE_FEED_URL_NEWS and
// CORVANELLE_FEED_URL_LIGNEES until replaced: tests point them at an address of their own so
// that the polls of the built-in feeds never leave the machine.
struct BuiltInFeedAddresses {
    QString News;
    QString Lignees;

    static BuiltInFeedAddresses BuildSettings();
};

// Replaces the addresses for the whole process and returns the previous ones; store objects
// of any thread read them when they add the built-in feeds. Tests use ScopedReplacement
// (ReplaceableHook.h).
BuiltInFeedAddresses SetBuiltInFeedAddresses(BuiltInFeedAddresses addresses);

// The addresses now in force, in the order in which the feeds are added.
QString BuiltInFeedURLNews();
QString BuiltInFeedURLLignees();
