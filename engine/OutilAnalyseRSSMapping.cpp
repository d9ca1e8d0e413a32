// Walking a loaded feed document: the channel's link becomes the feed's domain and every
// complete item or entry is stored under FeedID as soon as it is read.
#include "FeedItemReader.h"
#include "OutilAnalyseRSS.h"
#include "TDataModule.h"

void TAnalyseRSS::AnalyseChannel(const XmlNode& node) {
    for (XmlNode child : node.Children()) {
        if (!NodeIs(child, "channel")) {
            AnalyseChannel(child);
            continue;
        }
        // Only the first child whose name holds "LINK" counts, even with empty text (an
        // Atom self link placed before the link gives an empty domain).
        for (XmlNode candidate : child.Children()) {
            if (candidate.Kind() == XmlNodeKind::Element && candidate.Name().toUpper().contains(u"LINK")) {
                Store->SetFeedDomain(FeedID, candidate.Text());
                break;
            }
        }
        return;
    }
}

// The sum of the item mappings, which is 0 for every document since AnalyseItem always
// reports false.
int TAnalyseRSS::AnalyseItems(const XmlNode& node) {
    int sum = 0;
    ForEachFeedItem(node, [this, &sum](const XmlNode& item) { sum += AnalyseItem(item) ? 1 : 0; });
    return sum;
}

// Always false, also after storing: the walk reports no count.
bool TAnalyseRSS::AnalyseItem(const XmlNode& node) {
    const std::unique_ptr<TInfoNotification> record = ReadFeedItem(node);
    if (record)
        Store->StoreItem(record.get(), FeedID);
    return false;
}
