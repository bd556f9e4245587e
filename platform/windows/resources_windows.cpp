// Program resources from the resource script (RCDATA entries).
#include <windows.h>

#include "platform/draw.h"

namespace platform {

bool FindProgramResource(int id, const unsigned char*& bytes, std::size_t& size) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return false;
  HGLOBAL loaded = LoadResource(nullptr, found);
  const DWORD length = SizeofResource(nullptr, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr || length == 0) return false;
  bytes = static_cast<const unsigned char*>(data);
  size = length;
  return true;
}

}  // namespace platform
