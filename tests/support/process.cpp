#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace veltrano::test {
namespace {

// Argument and environment vectors for posix_spawn: this process's environment with the
// extras, each of which replaces a variable of the same name (the last extra of a name wins).
struct CommandLine {
  std::vector<std::string> envStrings;
  // Both vectors hold bare pointers, args into the caller's argv and env into envStrings, so argv
  // must outlive the spawn call.
  std::vector<char*> args, env;
  CommandLine(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    for (const std::string& e : extraEnv) {
      // The name keeps its '=', so an extra "HOME=/x" replaces "HOME=/root" but leaves
      // "HOMEPAGE=y" alone.
      const std::string name = e.substr(0, e.find('=') + 1);
      std::erase_if(envStrings, [&](const std::string& old) { return old.compare(0, name.size(), name) == 0; });
      envStrings.push_back(e);
    }
    // Pointers are taken last, because adding or erasing strings above can move them.
    for (std::string& e : envStrings) env.push_back(e.data());
    env.push_back(nullptr);
  }
};

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& extraEnv) {
  ProcessResult result;
  int in[2], out[2], err[2];
  // With O_CLOEXEC the child keeps only the copies that dup2 makes. If it also inherited in[1], it
  // would hold its own input open and never see its end.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  const CommandLine command(argv, extraEnv);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, command.args[0], &actions, nullptr, command.args.data(), command.env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copies of the child's ends must go, or the reads below would never reach end of
  // file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return result;
  }
  // Writing to a child that has stopped reading now fails with EPIPE instead of killing the tests.
  // The setting holds for the whole process from here on.
  signal(SIGPIPE, SIG_IGN);
  size_t sent = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen || in[1] >= 0) {
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {out[0], POLLIN, 0};
    if (errOpen) fds[n++] = {err[0], POLLIN, 0};
    if (in[1] >= 0) fds[n++] = {in[1], POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      // After EINTR each revents is still 0, so nothing is read. A hang-up sets it even without
      // POLLIN and leads to the read that returns 0.
      if (!fds[i].revents) continue;
      if (fds[i].fd == in[1]) {
        const ssize_t w = write(in[1], input.data() + sent, input.size() - sent);
        if (w > 0) sent += static_cast<size_t>(w);
        if (w <= 0 || sent == input.size()) {
          close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      char buffer[65536];
      const ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
      if (r <= 0) {
        if (fds[i].fd == out[0]) outOpen = false;
        else errOpen = false;
        continue;
      }
      (fds[i].fd == out[0] ? result.out : result.err).append(buffer, static_cast<size_t>(r));
    }
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by SIGKILL, number 9, gives -1009, which cannot clash with an exit code of 0 to
  // 255.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exitCode = -1000 - WTERMSIG(status);
  return result;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "veltrano-test-XXXXXX").string();
  // mkdtemp fills in the X's in place. On failure path stays empty, and the destructor then
  // removes nothing.
  if (mkdtemp(pattern.data())) {
    path = pattern;
    chmod(path.c_str(), 0755);  // reachable by the unprivileged user of read-only tests
  }
}

TempDir::~TempDir() {
  if (path.empty()) return;
  std::error_code ignored;
  // Make read-only folders made by a test removable again.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
    if (entry.is_directory(ignored)) std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, ignored);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path, ignored);
}

namespace {

bool CopyOne(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return false;
  return chmod(to.c_str(), 0755) == 0;
}

}  // namespace

bool CopyExecutable(const std::string& from, const std::string& to) {
  if (!CopyOne(from, to)) return false;
  // The launcher goes with the window program it hands the window to, as in a build tree.
  const std::filesystem::path window = std::filesystem::path(from).parent_path() / kWindowProgram;
  if (std::filesystem::path(from).filename() != "veltrano" || !std::filesystem::exists(window)) return true;
  return CopyOne(window.string(), (std::filesystem::path(to).parent_path() / kWindowProgram).string());
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace veltrano::test

namespace veltrano::test {

bool WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return static_cast<bool>(file);
}

bool MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }

// Without write permission on a folder, no file can be created or removed in it. Root is not bound
// by this, so such tests need UnprivilegedPrefix.
bool MakeReadOnly(const std::string& path) { return chmod(path.c_str(), 0555) == 0; }

}  // namespace veltrano::test

namespace veltrano::test {

std::vector<std::string> UnprivilegedPrefix() {
  if (geteuid() != 0) return {};
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

}  // namespace veltrano::test

#include <chrono>
#include <thread>

namespace veltrano::test {

int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const std::string& logPath,
          int* displayPipe) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string log = logPath.empty() ? "/dev/null" : logPath;
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  int pipeFds[2] = {-1, -1};
  if (displayPipe != nullptr) {
    if (pipe(pipeFds) != 0) return -1;
    // Close the read end first: it may itself be descriptor 3.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
  }
  const CommandLine command(argv, extraEnv);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, command.args[0], &actions, nullptr, command.args.data(), command.env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (displayPipe != nullptr) {
    // The child has its own copy of the write end. While this one stayed open, a reader would see
    // no end of file even after the child is gone.
    close(pipeFds[1]);
    *displayPipe = pipeFds[0];
  }
  return spawned == 0 ? pid : -1;
}

namespace {

// VELTRANO_TEST_TIME_SCALE stretches every wait (a VM without acceleration sets it); 1
// without it.
double TimeScale() {
  const char* value = std::getenv("VELTRANO_TEST_TIME_SCALE");
  const double scale = value ? std::atof(value) : 1.0;
  // Text that is not a number reads as 0 and so becomes 1. The scale can lengthen a wait but not
  // shorten it.
  return scale >= 1.0 ? scale : 1.0;
}

}  // namespace

int WaitExit(int pid, int timeoutMs) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeoutMs * TimeScale()));
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return -1000 - WTERMSIG(status);
      return -1;
    }
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void Terminate(int pid) {
  // Spawn returns -1 on failure, and kill with pid -1 would signal every process this user may
  // signal.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (WaitExit(pid, 2000) == -1) {
    // The child had two seconds, times the scale, to end by itself. SIGKILL cannot be caught, and
    // the second wait reaps the child so that no zombie stays.
    kill(pid, SIGKILL);
    WaitExit(pid, 2000);
  }
}

void Settle(int ms, const char* reason) {
  (void)reason;
  // This time is always spent in full, so it takes the scale but not WaitFor's factor of three:
  // 100 ms at scale 2 sleeps 200 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(ms * TimeScale())));
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  // A bound is the time after which a test gives up, never what it waits for when all
  // goes well: three times the bound a quiet machine needs fits a loaded one.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(3.0 * timeoutMs * TimeScale()));
  // The condition is tested before the clock, so it runs at least once even with a bound of 0. A
  // bound of 1000 ms at scale 2 gives up after about 6 seconds.
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace veltrano::test
