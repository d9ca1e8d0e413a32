#include "TThreadGetFeed.h"

#include "OutilAnalyseRSS.h"

TThreadGetFeed::TThreadGetFeed(bool CreateSuspended, const QString& dataFolder, int feedId, int feedType)
    : TThread(CreateSuspended), FeedType(feedType), FeedID(feedId), DataFolder(dataFolder) {}

TThreadGetFeed::~TThreadGetFeed() = default;

void TThreadGetFeed::Execute() {
    NameThread("ThreadGetFeed");
    Analyser = std::make_unique<TAnalyseRSS>(DataFolder);
    Analyser->ClearNotifications();
    Analyser->FeedType = FeedType;
    Analyser->FeedID = FeedID;
    Analyser->AnalyseFeeds();
}
