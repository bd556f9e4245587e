// Program resources from the resource script (RCDATA entries) of the module that holds
// this code: the program, or a plug-in DLL inside a host.
#include <windows.h>

#include "platform/draw.h"
#include "platform/windows/win_backend.h"

namespace platform {

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

bool FindProgramResource(int id, const unsigned char*& bytes, std::size_t& size) {
  HMODULE module = ThisModule();
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return false;
  HGLOBAL loaded = LoadResource(module, found);
  const DWORD length = SizeofResource(module, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr || length == 0) return false;
  bytes = static_cast<const unsigned char*>(data);
  size = length;
  return true;
}

}  // namespace platform
