// Test helper: run a program with arguments and standard input, capture its output.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace veltrano::test {

struct ProcessResult {
  int exitCode = -1;  // -1000 - signal number when killed by a signal
  std::string out;
  std::string err;
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = "",
                         const std::vector<std::string>& extraEnv = {});

// A fresh directory under the system temp directory, removed by the destructor.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return path + "/" + name; }
};

// Copies the file at `from` to `to`, keeping it executable.
// Copies a program; a copy of the launcher (veltrano) takes the window program beside it.
bool CopyExecutable(const std::string& from, const std::string& to);
inline constexpr const char* kWindowProgram = "veltrano-window";
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace veltrano::test

namespace veltrano::test {
bool WriteTextFile(const std::string& path, const std::string& text);
bool MakeDirectory(const std::string& path);
bool MakeReadOnly(const std::string& path);
}  // namespace veltrano::test

namespace veltrano::test {
// Arguments that run a program as an unprivileged user when the tests run as root, so
// that file permissions apply; empty otherwise.
std::vector<std::string> UnprivilegedPrefix();
}  // namespace veltrano::test

namespace veltrano::test {
// Starts a program in the background; its output goes to `logPath` (or nowhere). With
// `displayPipe`, the child's descriptor 3 is the write end of a pipe whose read end is
// returned there (for Xvfb -displayfd 3).
int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
          const std::string& logPath = "", int* displayPipe = nullptr);
// Waits up to `timeoutMs` for the process; its exit code, -1000 - signal, or -1 on time-out.
int WaitExit(int pid, int timeoutMs);
void Terminate(int pid);
// Polls `condition` every 20 ms for up to three times `timeoutMs` (the bound of a quiet
// machine; a loaded one may need more), stretched by VELTRANO_TEST_TIME_SCALE.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs);
// Lets `ms` pass where there is nothing to wait for: before checking that nothing happened,
// or for a step of another program that shows nowhere. `reason` names the assumption, so
// every timing assumption of the tests is written at its call.
void Settle(int ms, const char* reason);
}  // namespace veltrano::test
