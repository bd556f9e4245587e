// Allocation counting on glibc for the checks that a real-time path allocates nothing:
// every malloc, calloc and realloc of a thread while its `tCounting` is set (operator new
// ends here too). The definitions replace the C library's: include this header in one
// file of a program only.
#pragma once

#include <atomic>
#include <cstddef>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
namespace {
thread_local bool tCounting = false;
std::atomic<long> gAllocations{0};
}  // namespace
extern "C" void* malloc(size_t size) {
  if (tCounting) ++gAllocations;
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  if (tCounting) ++gAllocations;
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, size_t size) {
  if (tCounting) ++gAllocations;
  return __libc_realloc(pointer, size);
}
