#include "NotifierEntry.h"

int main(int argc, char** argv) {
    return NotifierMain(argc, argv);
}
