// The notifier program as the tests run it: the shipped program but for its built-in feeds
// and its update server, which are loopback addresses that refuse every connection at once,
// so that no test run waits for the resolver or reaches a real host.
#include "BuiltInFeeds.h"
#include "NotifierEntry.h"
#include "RefusingAddresses.h"
#include "UpdateSource.h"

int main(int argc, char** argv) {
    SetBuiltInFeedAddresses(RefusingBuiltInFeeds());
    SetBuiltInServerAddress(RefusingAddress());
    return NotifierMain(argc, argv);
}

#if defined(__SANITIZE_ADDRESS__)
// As for the shipped program: what the system's D-Bus library keeps until the process ends
// is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif
