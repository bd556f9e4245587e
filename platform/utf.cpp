// UTF-8 decoding after the Unicode rules for well-formed sequences (no overlong forms,
// no surrogates, nothing above U+10FFFF); UTF-16 encoding with surrogate pairs.
#include "platform/utf.h"

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i`, advancing `i` past it (or past the invalid bytes).
char32_t DecodeOne(std::string_view s, size_t& i) {
  // The lead byte is consumed before any check, so invalid input still advances and the caller's
  // loop ends.
  const unsigned char lead = static_cast<unsigned char>(s[i++]);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t code = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range allowed for the second byte
  // C0 and C1 are left out because they could only begin overlong forms; they and stray
  // continuation bytes fall through to the replacement.
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    code = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    code = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return kReplacement;
  }
  for (int k = 0; k < more; ++k) {
    if (i >= s.size()) return kReplacement;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // i stays on the offending byte, so E2 82 41 yields one U+FFFD and then the letter A.
    if (c < low || c > high) return kReplacement;  // this byte starts the next sequence
    // Only the second byte has a narrowed range; later ones may be any continuation byte.
    low = 0x80;
    high = 0xBF;
    // For E2 82 AC the code grows from 2 to 0x82 to 0x20AC.
    code = code << 6 | (c & 0x3Fu);
    ++i;
  }
  return code;
}

template <typename Emit>
void ForEachUnit(std::string_view utf8, Emit emit) {
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t code = DecodeOne(utf8, i);
    if (code >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give
      // DE00.
      code -= 0x10000;
      emit(static_cast<char16_t>(0xD800 + (code >> 10)));
      emit(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      emit(static_cast<char16_t>(code));
    }
  }
}

// Does not check for surrogates; Utf16ToUtf8 combines or replaces them before calling.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input: one to three bytes give at most one unit, four bytes at most two.
  out.reserve(utf8.size());
  ForEachUnit(utf8, [&](char16_t unit) { out += unit; });
  return out;
}

std::string Utf16LittleEndian(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  ForEachUnit(utf8, [&](char16_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  });
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // Only a starting size, since one unit can need three bytes.
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      // Skips the low surrogate just used; otherwise the next round would take it as unpaired and
      // add a U+FFFD.
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace platform
