// The launcher's entry point: arguments are bytes of the locale, taken as UTF-8.
#include "platform/entry.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
