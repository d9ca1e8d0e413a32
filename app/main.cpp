#include "NotifierEntry.h"

int main(int argc, char** argv) {
    return NotifierMain(argc, argv);
}

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers: what the system's D-Bus library keeps until the process ends is not
// a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif
