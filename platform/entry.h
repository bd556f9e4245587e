// The program's entry. A backend provides the system's entry point (main, or the wide
// entry point where arguments arrive as UTF-16) in its entry source file, which only the
// program's executables build; it calls ProgramMain with the arguments as UTF-8.
#pragma once

// Defined by the program (app/main.cpp).
int ProgramMain(int argc, char** argv);
