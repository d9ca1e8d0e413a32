#include "BuiltInFeeds.h"

#include <mutex>
#include <utility>

namespace {

std::mutex addressesMutex;

BuiltInFeedAddresses& Addresses() {
    // Made once and never destroyed: a poll still running while the process ends may read it.
    static auto* addresses = new BuiltInFeedAddresses(BuiltInFeedAddresses::BuildSettings());
    return *addresses;
}

}  // namespace

BuiltInFeedAddresses BuiltInFeedAddresses::BuildSettings() {
    return {QStringLiteral(CORVANELLE_FEED_URL_NEWS), QStringLiteral(CORVANELLE_FEED_URL_LIGNEES)};
}

BuiltInFeedAddresses SetBuiltInFeedAddresses(BuiltInFeedAddresses addresses) {
    std::lock_guard lock(addressesMutex);
    std::swap(Addresses(), addresses);
    return addresses;
}

QString BuiltInFeedURLNews() {
    std::lock_guard lock(addressesMutex);
    return Addresses().News;
}

QString BuiltInFeedURLLignees() {
    std::lock_guard lock(addressesMutex);
    return Addresses().Lignees;
}
