// Walking a loaded feed document: the channel's link becomes the feed's domain and every
// complete item or entry is stored under FeedID.
#include "FeedItemReader.h"
#include "OutilAnalyseRSS.h"
#include "TDataModule.h"

namespace {

// The link of the channel below node: the text of the channel's first child whose name
// holds "LINK" (a processing instruction's target is its name, as for an item's children),
// even when empty (an Atom self link placed before the link gives an empty domain), capped
// as item texts are. Channels are looked for in every child that is not one; of several, the
// last found counts.
std::optional<QString> ChannelLink(const XmlNode& node) {
    std::optional<QString> link;
    for (XmlNode child : node.Children()) {
        if (!NodeIs(child, "channel")) {
            if (std::optional<QString> inner = ChannelLink(child))
                link = std::move(inner);
            continue;
        }
        for (XmlNode candidate : child.Children()) {
            if (!IsCharacterData(candidate) && candidate.Name().toUpper().contains(u"LINK"))
                return CappedForStore(candidate.Text());
        }
        return link;
    }
    return link;
}

}  // namespace

FeedContent TAnalyseRSS::ReadFeedContent(const XmlNode& root) {
    FeedContent content;
    content.Domain = ChannelLink(root);
    ForEachFeedItem(root, [&content](const XmlNode& item) {
        if (std::unique_ptr<TInfoNotification> record = ReadFeedItem(item))
            content.Items.push_back(std::move(record));
    });
    return content;
}

void TAnalyseRSS::StoreFeedContent(const FeedContent& content) {
    if (content.Domain)
        Store->SetFeedDomain(FeedID, *content.Domain);
    for (const std::unique_ptr<TInfoNotification>& item : content.Items)
        Store->StoreItem(item.get(), FeedID);
}

void TAnalyseRSS::AnalyseChannel(const XmlNode& node) {
    if (const std::optional<QString> link = ChannelLink(node))
        Store->SetFeedDomain(FeedID, *link);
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
