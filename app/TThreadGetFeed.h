#pragma once

#include "TThread.h"

#include <QString>

#include <memory>

class TAnalyseRSS;

// One poll of feeds on a worker thread: every feed of a type, or one feed. The starter sets
// the end handler (the main window's ThreadGetFeedTerminate) and the self-deletion before
// starting it; the end handler takes the analyser's results over on the main thread.
class TThreadGetFeed : public TThread {
public:
    TThreadGetFeed(bool CreateSuspended, const QString& dataFolder, int feedId, int feedType);
    // Deletes the analyser and gives the free memory of the run back to the system (glibc).
    ~TThreadGetFeed() override;

    // FeedType::BuiltIn or User: every feed of that type; FeedType::Any: only the feed FeedID.
    int FeedType;
    // The one feed to poll when FeedType is FeedType::Any; -1 for the type polls.
    int FeedID;
    // The data folder, with its trailing separator.
    QString DataFolder;
    // The analyser of this run; null until Execute has made it, and null for good when
    // making it failed. Read by the end handler only.
    std::unique_ptr<TAnalyseRSS> Analyser;

protected:
    void Execute() override;
};
