// The keys of the typing keyboard by where they are, not by what they say: the US-layout
// virtual-key code of the key at a PC scan code (set 1, which is also Linux's evdev key
// code), so that the home row plays on AZERTY, QWERTZ and other layouts too. Shared by
// the window backends; 0 for a key the typing keyboard does not use.
#pragma once

namespace platform {

inline int UsKeyAtScanCode(int scanCode) {
  // Rows of the main block: Tab Q..P, A..', Z..M, the digits.
  static constexpr char kTopRow[] = "QWERTYUIOP";
  static constexpr char kHomeRow[] = "ASDFGHJKL";
  static constexpr char kBottomRow[] = "ZXCVBNM";
  if (scanCode >= 0x10 && scanCode <= 0x19) return kTopRow[scanCode - 0x10];
  if (scanCode >= 0x1E && scanCode <= 0x26) return kHomeRow[scanCode - 0x1E];
  if (scanCode >= 0x2C && scanCode <= 0x32) return kBottomRow[scanCode - 0x2C];
  if (scanCode >= 0x02 && scanCode <= 0x0A) return '1' + (scanCode - 0x02);
  switch (scanCode) {
    case 0x0B: return '0';
    case 0x27: return 0xBA;  // ; (VK_OEM_1)
    case 0x28: return 0xDE;  // ' (VK_OEM_7)
    case 0x0F: return 0x09;  // Tab
    default: return 0;
  }
}

}  // namespace platform
