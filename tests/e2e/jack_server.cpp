#include "tests/e2e/jack_server.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace veltrano::test {

bool PrivateShm() {
  if (geteuid() != 0) {
    // Read before unshare: in the new user namespace the ids show as the overflow id until they
    // are mapped.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    auto write = [](const char* path, const std::string& text) {
      FILE* f = std::fopen(path, "w");
      if (f == nullptr) return false;
      const bool ok = std::fputs(text.c_str(), f) >= 0;
      return std::fclose(f) == 0 && ok;
    };
    // The kernel accepts an unprivileged gid_map only after setgroups is denied. "0 1000 1" makes
    // user 1000 root inside the namespace.
    if (!write("/proc/self/setgroups", "deny") || !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  } else if (unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  // Mount propagation is cut first, so the tmpfs does not spread to the parent namespace.
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
}

void JackServer::Start() {
  // Synchronous mode: a late client's events are neither dropped nor doubled under load.
  std::vector<std::string> command = {"jackd", "--no-realtime", "-S", "-n", name};
  if (clientTimeoutMs > 0) command.insert(command.end(), {"-t", std::to_string(clientTimeoutMs)});
  command.insert(command.end(), {"-d", "dummy", "-r", "48000", "-p", "256"});
  pid = Spawn(command);
  WaitFor([&] { return RunProcess({"jack_wait", "-c", "-s", name}).out == "running\n"; }, 10000);
}

std::vector<std::string> JackServer::Connections(const std::string& port) const {
  const std::string out = RunProcess({"jack_lsp", "-c"}, "", {Env()}).out;
  std::vector<std::string> found;
  std::istringstream in(out);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // An unindented line names a port and the indented lines below it are its connections; the
    // next unindented line ends the block.
    if (!line.empty() && line[0] != ' ') inside = line == port;
    else if (inside) found.push_back(line.substr(line.find_first_not_of(' ')));
  }
  return found;
}

int JackServer::OwnInputPorts() const {
  const std::string out = RunProcess({"jack_lsp"}, "", {Env()}).out;
  int n = 0;
  for (size_t at = out.find("Veltrano:in-"); at != std::string::npos; at = out.find("Veltrano:in-", at + 1)) ++n;
  return n;
}

}  // namespace veltrano::test
