/*
 * Keeps the two built-in feed addresses in one process-wide replaceable holder that starts from
 * the build settings; the setter swaps the pair and returns the old one, and the getters read the
 * current pair.
 */
#include "BuiltInFeeds.h"

#include "ReplaceableHook.h"

namespace {

Replaceable<BuiltInFeedAddresses>& Addresses() {
    // Made on first use and never deleted, so the holder outlives every static object that might
    // still read it at exit.
    static auto& addresses = *new Replaceable<BuiltInFeedAddresses>(BuiltInFeedAddresses::BuildSettings());
    return addresses;
}

}  // namespace

BuiltInFeedAddresses BuiltInFeedAddresses::BuildSettings() {
    return {QStringLiteral(CORVANELLE_FEED_URL_NEWS), QStringLiteral(CORVANELLE_FEED_URL_LIGNEES)};
}

BuiltInFeedAddresses SetBuiltInFeedAddresses(BuiltInFeedAddresses replacement) {
    return Addresses().Replace(std::move(replacement));
}

QString BuiltInFeedURLNews() {
    return Addresses().Current().News;
}

QString BuiltInFeedURLLignees() {
    return Addresses().Current().Lignees;
}
