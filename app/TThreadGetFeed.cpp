#include "TThreadGetFeed.h"

#include "OutilAnalyseRSS.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A poll of a big feed takes tens of MB on its worker's malloc arena. glibc keeps what a
// worker frees when it lies at the top of the arena and its trim threshold, which it raises
// after each large block, is not reached; and malloc_trim gives back only free blocks inside
// the arenas, not their tops. A fixed threshold (its default) makes every arena give its top
// back as it is freed; large blocks are then mapped apart and unmapped when freed.
void KeepMallocThresholdsFixed() {
#ifdef __GLIBC__
    static const bool fixed = mallopt(M_TRIM_THRESHOLD, 128 * 1024) == 1;
    static_cast<void>(fixed);
#endif
}

}  // namespace

TThreadGetFeed::TThreadGetFeed(bool CreateSuspended, const QString& dataFolder, int feedId, int feedType)
    : TThread(CreateSuspended), FeedType(feedType), FeedID(feedId), DataFolder(dataFolder) {
    KeepMallocThresholdsFixed();
}

TThreadGetFeed::~TThreadGetFeed() {
    Analyser.reset();
#ifdef __GLIBC__
    // The run is over and its results are handed on: the free memory inside the arenas goes
    // back to the system, so that the idle notifier does not keep a big poll's memory.
    malloc_trim(0);
#endif
}

void TThreadGetFeed::Execute() {
    NameThread("ThreadGetFeed");
    Analyser = std::make_unique<TAnalyseRSS>(DataFolder);
    Analyser->ClearNotifications();
    Analyser->FeedType = FeedType;
    Analyser->FeedID = FeedID;
    Analyser->AnalyseFeeds();
}
