// Version comparison, the download allow list and the reply parsing.
#include "app/update_check.h"

#include <gtest/gtest.h>

#include "platform/process.h"

namespace veltrano {
namespace {

TEST(UpdateCheck, Versions) {
  EXPECT_EQ(ParseVersion("1.10"), (std::vector<int>{1, 10}));
  EXPECT_EQ(ParseVersion("1.2-beta"), (std::vector<int>{1, 2}));
  EXPECT_EQ(ParseVersion(""), (std::vector<int>{0}));
  EXPECT_EQ(ParseVersion("1.2."), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(ParseVersion("x.3"), (std::vector<int>{0, 3}));
  EXPECT_EQ(ParseVersion("99999999999999999999").size(), 1u);
  const struct { const char* a; const char* b; bool less; } rows[] = {
      {"1.9", "1.10", true},      {"1.10", "1.9", false},   {"1.1.1", "1.1.1.0", false}, {"1.1.1.0", "1.1.1", false},
      {"1.1.1", "1.1.2", true},   {"1.2-beta", "1.2", false}, {"1.1", "1.2-beta", true}, {"", "0.0.1", true},
      {"1.1.1", "", false},       {"1.1.", "1.1.1", true},  {"1.1.1", "1.1.1", false},
  };
  for (const auto& r : rows) EXPECT_EQ(VersionLess(r.a, r.b), r.less) << r.a << " < " << r.b;
}

TEST(UpdateCheck, AllowedDownloadAddresses) {
  const struct { const char* url; bool allowed; } rows[] = {
      {"https://github.com/veltrano/releases", true},
      {"https://veltrano.app/download", true},
      {"https://www.ostrander.app/veltrano", true},       // a subdomain
      {"https://GITHUB.COM/x", true},                      // host lower-cased
      {"https://github.com:443/x", true},                  // a port after the host
      {"https://github.com?x", true},
      {"https://github.com", true},
      {"https://github.com.evil.example/x", false},        // a longer host starting with an allowed name
      {"https://evilgithub.com/x", false},
      {"https://user@github.com/x", false},                // user information before the host
      {"https://github.com@evil.example/x", false},
      {"http://github.com/x", false},
      {"HTTPS://github.com/x", false},
      {"https:///x", false},                               // no host
      {"https://", false},
      {"", false},
      {"https://github%2ecom/x", false},                   // percent-escapes in the host
      {"https://evil.example\\@github.com/x", false},      // a backslash
      {"https://github.com\\.evil.example/x", false},
      {"https://github.com./x", false},                    // a trailing dot
      {"https://.github.com/x", false},                    // an empty label is no subdomain
      {"https://a..github.com/x", false},
      {"https://a..b.github.com/x", false},
      {"https://dl-1.github.com/x", true},
      {"https://github.com:/x", true},                     // an empty port
      // A browser ends the host at a backslash and reads "a:b@" as user information.
      {"https://evil.example\\.github.com/x", false},
      {"https://github.com:443@evil.example/x", false},
      {"https://evil.example%2f.github.com/x", false},
      {"https://github.com/a b", false},                   // no spaces or control characters
      {"https://github.com/\xc3\xa9", false},
  };
  for (const auto& r : rows) EXPECT_EQ(IsAllowedDownloadUrl(r.url), r.allowed) << r.url;
  // The opener stops at a NUL: what it would open must be the host that was checked.
  using namespace std::string_literals;
  for (const std::string& url : {"https://evil.example\0.github.com/x"s, "https://github.com/x\0"s,
                                 "https://;%0ub.+\0\xea\0\0\0\0\0\0com\xeb" "b.co.github.com"s})
    EXPECT_FALSE(IsAllowedDownloadUrl(url)) << url;
}

TEST(UpdateCheck, ReplyParsing) {
  UpdateReply r = ParseUpdateReply(R"({"latestVersion":"1.1.2","downloadUrl":"https:\/\/github.com\/v"})");
  EXPECT_EQ(r.latestVersion, "1.1.2");
  EXPECT_EQ(r.downloadUrl, "https://github.com/v");  // escapes are decoded
  r = ParseUpdateReply(R"({"latestVersion":112,"downloadUrl":"https://github.com/v"})");
  EXPECT_EQ(r.latestVersion, "");  // not a string: never the next quoted text
  EXPECT_EQ(r.downloadUrl, "https://github.com/v");
  for (const char* body : {"", "null", "[]", "{", "\"1.1.2\"", R"({"latestVersion":null})", "\xff\xfe"})
    EXPECT_EQ(ParseUpdateReply(body).latestVersion, "") << body;
  EXPECT_EQ(UpdateRequestUrl().substr(0, 8), "https://");
  EXPECT_NE(UpdateRequestUrl().find(std::string("/update?app_id=veltrano&platform=") + platform::SystemName() + "&channel=stable"), std::string::npos);
}

}  // namespace
}  // namespace veltrano
