// The entry point of the console twin (veltrano.com): the same program in the console
// subsystem, so that a console runs it and waits, and its exit code reaches the prompt.
#include "platform/windows/entry_arguments_windows.h"

int wmain(int, wchar_t**) { return RunProgramMainWithCommandLine(); }
