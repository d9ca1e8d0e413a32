/*
 * Hands the process's arguments to the update launcher and returns its code.
 */
#include "UpdateLauncher.h"

int main(int argc, char** argv) {
    return UpdateLauncherMain(argc, argv);
}
