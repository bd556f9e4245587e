// The command line as UTF-16 becomes UTF-8 arguments for ProgramMain: shared by the
// program's two entry points (the window program and its console twin).
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/utf.h"
#include "platform/windows/entry_arguments_windows.h"

int RunProgramMainWithCommandLine() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide != nullptr && i < count; ++i)
    arguments.push_back(platform::Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide[i])));
  if (wide != nullptr) LocalFree(wide);
  if (arguments.empty()) arguments.push_back("veltrano");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return ProgramMain(static_cast<int>(arguments.size()), argv.data());
}
