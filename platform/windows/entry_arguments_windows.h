// ProgramMain with the process's command line, as UTF-8 arguments.
#pragma once

int RunProgramMainWithCommandLine();
