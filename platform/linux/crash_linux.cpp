// Fatal-signal handlers on an alternate stack. The handler only uses async-signal-safe
// calls: it formats into a static buffer by hand and writes it with open/write/close.
// Signals map to exception codes: SIGSEGV and SIGBUS 0xC0000005, SIGILL 0xC000001D,
// SIGFPE 0xC0000094, SIGABRT 0xC0000409.
#include <fcntl.h>
#include <signal.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/crash.h"

namespace platform {
namespace {

// Filled by InstallCrashHandler before any handler is installed, so the handler needs no
// std::string; while it is empty nothing is logged.
char gPath[4096];
std::atomic<bool> gWritten{false};
// A stack overflow arrives as SIGSEGV with no room left on the normal stack, so the handler needs
// memory of its own.
alignas(16) unsigned char gAltStack[64 * 1024];

std::uint32_t CodeFor(int signal) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS: return 0xC0000005u;
    case SIGILL: return 0xC000001Du;
    case SIGFPE: return 0xC0000094u;
    case SIGABRT: return 0xC0000409u;
    default: return 0xC0000001u;
  }
}

// Highest digit first, leading zeros kept: 0xC0000005 with 8 digits starts at shift 28, giving C,
// and ends at shift 0, giving 5.
void AppendHex(char16_t*& out, std::uint64_t value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) *out++ = static_cast<char16_t>(kHex[(value >> (4 * i)) & 0xF]);
}

void AppendText(char16_t*& out, const char* text) {
  while (*text) *out++ = static_cast<char16_t>(*text++);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  // The exchange lets one fault through; a later one skips the logging and goes on to end the
  // process.
  if (!gWritten.exchange(true) && gPath[0] != '\0') {
    std::uint64_t address = info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
#if defined(__x86_64__)
    // The program counter says where the code was; si_addr of a memory fault is the data address
    // it touched.
    if (context) address = static_cast<std::uint64_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (context) address = static_cast<ucontext_t*>(context)->uc_mcontext.pc;
#endif
    char16_t line[128];
    char16_t* out = line;
    AppendText(out, "Veltrano crash: exception 0x");
    AppendHex(out, CodeFor(signal), 8);
    AppendText(out, " at 0x");
    AppendHex(out, address, 16);
    *out++ = u'\n';
    // The line is 59 UTF-16 units (28 + 8 + 6 + 16 + newline), so 118 bytes, low byte first.
    unsigned char bytes[256];
    size_t n = 0;
    for (char16_t* c = line; c < out; ++c) {
      bytes[n++] = static_cast<unsigned char>(*c & 0xFF);
      bytes[n++] = static_cast<unsigned char>(*c >> 8);
    }
    const int fd = open(gPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ssize_t ignored = write(fd, bytes, n);
      (void)ignored;
      close(fd);
    }
  }
  // End the process the way the signal would have.
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  // The signal is blocked while its handler runs; without unblocking, raise would leave it pending
  // and _exit would end the process instead.
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace

bool InstallCrashHandler(const std::string& path) {
  // The longest path is 4095 bytes, which leaves room for the terminating null.
  if (path.empty() || path.size() >= sizeof gPath) return false;
  std::memcpy(gPath, path.c_str(), path.size() + 1);
  stack_t stack;
  std::memset(&stack, 0, sizeof stack);
  stack.ss_sp = gAltStack;
  stack.ss_size = sizeof gAltStack;
  if (sigaltstack(&stack, nullptr) != 0) return false;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  bool ok = true;
  // sigaction stands left of && so that the remaining signals still get their handler after one
  // has failed.
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ok = sigaction(signal, &action, nullptr) == 0 && ok;
  return ok;
}

}  // namespace platform
