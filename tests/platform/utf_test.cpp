// UTF-8 <-> UTF-16: valid text round-trips, every kind of broken input becomes U+FFFD
// without reading past the end.
#include "platform/utf.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Utf, ValidTextRoundTrips) {
  for (std::string text : {std::string(""), std::string("Veltrano"), std::string("\u5ef6\u97f3 C\u266f\u266d"),
                           std::string("\U0001D11E clef"), std::string("\u00e9\u0800\uffff\U0010FFFF"),
                           std::string("nul\0byte", 8)}) {
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(Utf16ToUtf8(wide), text);
  }
  EXPECT_EQ(Utf8ToUtf16("\U0001D11E"), std::u16string(u"\xD834\xDD1E"));
  EXPECT_EQ(Utf16LittleEndian("A\u5ef6"), std::string("A\0\xF6\x5E", 4));
}

TEST(Utf, BrokenInputBecomesReplacementCharacters) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } rows[] = {
      {"\x80", u"\uFFFD"},                       // a continuation byte alone
      {"a\xC3", u"a\uFFFD"},                     // cut at the end: nothing read past it
      {"\xE5\xBB", u"\uFFFD"},                   // three-byte form cut after two
      {"\xF0\x9D\x84", u"\uFFFD"},               // four-byte form cut after three
      {"\xC3(", u"\uFFFD("},                     // a lead byte without its continuation
      {"\xE5(\xBB", u"\uFFFD(\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},             // overlong forms
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},   // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
  };
  for (const auto& row : rows) EXPECT_EQ(Utf8ToUtf16(row.utf8), row.utf16) << row.utf8;
  EXPECT_EQ(Utf16ToUtf8(u"\xD834"), "\uFFFD");          // an unpaired high surrogate at the end
  EXPECT_EQ(Utf16ToUtf8(u"\xDD1Ex"), "\uFFFDx");        // a low surrogate alone
  EXPECT_EQ(Utf16ToUtf8(u"\xD834\xD834\xDD1E"), "\uFFFD\U0001D11E");
}

}  // namespace
}  // namespace platform
