// The program's entry. A backend provides the system's entry point (main, or the wide
// entry point where arguments arrive as UTF-16) in its entry source file, which only the
// program's executables build; it calls ProgramMain with the arguments as UTF-8.
#pragma once

// Defined by the program (app/main.cpp).
int ProgramMain(int argc, char** argv);

namespace platform {

// Where the window is a program of its own (beside the launcher, or in the library
// folder of its installation): replaces this process with it, passing the arguments on.
// Returns only when it cannot be started, with the exit code after saying why.
int StartWindowProgram(int argc, char** argv);

}  // namespace platform
