// Test helper: set an environment variable on any system.
#pragma once

#include <cstdlib>
#include <string>

namespace veltrano::test {

inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

}  // namespace veltrano::test
