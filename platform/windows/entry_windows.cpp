// The wide entry point of the GUI-subsystem program (veltrano.exe).
#include <windows.h>

#include "platform/windows/entry_arguments_windows.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunProgramMainWithCommandLine(); }
