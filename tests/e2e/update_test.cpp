// The update check end to end: the interactive program built against a local HTTPS
// server with a test certificate authority, in a private X server.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/gui_session.h"

namespace veltrano {
namespace {

using test::Desktop;
using test::RunningApp;

// Both values are fixed when the tests are built, as is the server address in the program. The
// server therefore can't pick a free port, and only one can run at a time.
const std::string kTlsDir = VELTRANO_UPDATE_TLS_DIR;
const int kPort = VELTRANO_UPDATE_PORT;

// Ties three processes together through files in one directory. Serve writes reply.json for the
// server, the server logs to requests.txt, and the program under test opens pages through a script
// that appends to opened.txt. The tests then compare those files with the message box that
// appeared.
struct UpdateCheck : ::testing::Test {
  Desktop desktop;
  test::TempDir dir;
  // Process id of the running server, or -1 when there is none.
  int server = -1;
  std::vector<std::string> env;

  void SetUp() override {
    ASSERT_TRUE(desktop.Ready());
    // Makes two certificate authorities. The servers use "test" by default; "rogue" exists for the
    // case where the certificate has to be rejected.
    for (const char* name : {"test", "rogue"})
      ASSERT_EQ(test::RunProcess({"bash", VELTRANO_SOURCE_DIR "/tests/e2e/make_test_ca.sh", kTlsDir, name}).exitCode, 0);
    // A browser stand-in that records the addresses it is asked to open.
    const std::string record = dir.File("record.sh");
    test::WriteTextFile(record, "#!/bin/sh\necho \"$1\" >> " + dir.File("opened.txt") + "\n");
    // The desktop entry runs the script directly through its Exec line, so the file needs the
    // execute bit.
    chmod(record.c_str(), 0755);
    test::MakeDirectory(dir.File("data"));
    test::MakeDirectory(dir.File("data/applications"));
    test::MakeDirectory(dir.File("config"));
    // Declares the script as a handler for https addresses; "%u" passes it the address as "$1".
    // The mimeapps.list written next makes it the default handler.
    test::WriteTextFile(dir.File("data/applications/stand-in.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" + record +
                            " %u\nMimeType=x-scheme-handler/https;\n");
    test::WriteTextFile(dir.File("config/mimeapps.list"), "[Default Applications]\nx-scheme-handler/https=stand-in.desktop\n");
    // Pointing the XDG variables and HOME at the test's directory hides the desktop entries and
    // defaults of the machine, so no installed browser is started. The bus address names no usable
    // transport, which keeps the program off the user's session bus.
    env = {"XDG_DATA_HOME=" + dir.File("data"), "XDG_DATA_DIRS=" + dir.File("data"), "XDG_CONFIG_HOME=" + dir.File("config"),
           "HOME=" + dir.path, "DBUS_SESSION_BUS_ADDRESS=disabled:"};
  }
  void TearDown() override { StopServer(); }

  // Replaces the running server with one that gives this reply. The old one must go first because
  // both need the same port. `certs` selects the certificate and key pair, and `repeat` lets a
  // small `body` stand for a large one.
  void Serve(int status, const std::string& body, int repeat = 1, const char* certs = "test") {
    StopServer();
    std::remove(dir.File("server.txt").c_str());  // "ready" must come from the new server
    // The stream is a temporary, closed at the end of this statement, so the reply is completely
    // on disk before the server starts.
    std::ofstream(dir.File("reply.json")) << "{\"status\": " << status << ", \"repeat\": " << repeat
                                           << ", \"body\": " << Quote(body) << "}";
    server = test::Spawn({"python3", VELTRANO_SOURCE_DIR "/tests/e2e/update_server.py", std::to_string(kPort),
                          kTlsDir + "/" + certs + "-server.pem", kTlsDir + "/" + certs + "-server.key",
                          dir.File("reply.json"), dir.File("requests.txt")},
                         {}, dir.File("server.txt"));
    // Returning earlier would let a click reach a port that isn't open yet, and the program would
    // show the failure box instead of the expected one.
    ASSERT_TRUE(test::WaitFor([&] { return test::ReadFile(dir.File("server.txt")).find("ready") != std::string::npos; }, 10000));
  }
  void StopServer() {
    test::Terminate(server);
    server = -1;
  }
  // Wraps the text as a JSON string, so {"a"} becomes "{\"a\"}". Only quotes and backslashes are
  // escaped; a body must not hold line breaks or other control characters.
  static std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }
  // Counts newlines, as the log has one line per request. Serve does not remove requests.txt.
  int Requests() const {
    const std::string log = test::ReadFile(dir.File("requests.txt"));
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
  }
  // Clicks the update button and waits for the box with that role; answers it with `keys`.
  bool Check(RunningApp& app, const std::string& role, const std::string& keys = "Return") {
    app.Click(900, 40);
    return Answer(app, role, keys);
  }
  // Lists the visible windows with their roles and titles, for failure messages.
  std::string Windows() const {
    std::istringstream in(desktop.X({"xdotool", "search", "--onlyvisible", "--name", "."}).out);
    std::string id, all;
    while (in >> id) all += id + " " + desktop.X({"xprop", "-id", id, "WM_WINDOW_ROLE", "WM_NAME"}).out;
    return all;
  }
  // The visible window whose WM_WINDOW_ROLE is `role`, or "".
  std::string FindByRole(const std::string& role) const {
    // The name is a pattern, and "." matches any title that isn't empty. This yields the
    // candidates, whose roles are then asked for one by one.
    std::istringstream in(desktop.X({"xdotool", "search", "--onlyvisible", "--name", "."}).out);
    std::string id;
    while (in >> id)
      if (desktop.X({"xprop", "-id", id, "WM_WINDOW_ROLE"}).out.find("\"" + role + "\"") != std::string::npos) return id;
    return "";
  }
  // Works in two stages: up to 15 seconds for the box to appear, then up to three rounds of
  // activating it and sending the keys. True means that the box was seen and has closed again, not
  // merely that keys were sent.
  bool Answer(RunningApp& app, const std::string& role, const std::string& keys = "Return") {
    std::string box;
    // The assignment inside the condition keeps the window id that ended the wait, which the
    // activation below needs.
    if (!test::WaitFor([&] { return !(box = FindByRole(role)).empty(); }, 15000)) {
      ADD_FAILURE() << "no box " << role << "\ntrace:\n" << app.Trace() << "windows:\n" << Windows() << "requests:\n"
                    << test::ReadFile(dir.File("requests.txt")) << "server:\n" << test::ReadFile(dir.File("server.txt"))
                    << "program:\n" << test::ReadFile(app.dir.File("output.txt"));
      return false;
    }
    // The keys are sent again while the box stays: they can be lost while it takes the focus.
    for (int attempt = 0; attempt < 3; ++attempt) {
      desktop.X({"xdotool", "windowactivate", "--sync", box});
      test::Settle(150, "the activated box takes the keyboard");
      app.Key(keys);
      if (test::WaitFor([&] { return FindByRole(role).empty(); }, 3000)) return true;
      // Looks once more after the 3 seconds. The box may have closed just after the last poll, and
      // if it is still there the next round uses a current id.
      if ((box = FindByRole(role)).empty()) return true;
    }
    return false;
  }
};

TEST_F(UpdateCheck, NewerVersionAsksAndOpensThePage) {
  Serve(200, R"({"latestVersion": "1.1.2", "downloadUrl": "https:\/\/github.com\/veltrano\/releases"})");
  RunningApp app(desktop, env);
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(Check(app, "veltrano-update-newer", "alt+n"));
  test::Settle(500, "No would have opened the page by now");
  EXPECT_FALSE(test::FileExists(dir.File("opened.txt")));  // No does nothing
  ASSERT_TRUE(Check(app, "veltrano-update-newer", "alt+y"));
  // The opener writes its line after it makes the file: wait for the whole line.
  EXPECT_TRUE(test::WaitFor([&] { return test::ReadFile(dir.File("opened.txt")).ends_with("\n"); }, 5000));
  EXPECT_EQ(test::ReadFile(dir.File("opened.txt")), "https://github.com/veltrano/releases\n");
  const std::string requests = test::ReadFile(dir.File("requests.txt"));
  EXPECT_EQ(requests.substr(0, requests.find('\n')), "/update?app_id=veltrano&platform=linux&channel=stable Veltrano/1.0");
}

TEST_F(UpdateCheck, RefusedAddressAndUpToDate) {
  // The host begins with "github.com" but belongs to another domain, so a plain prefix comparison
  // would accept it. The user is still asked first; the refusal comes after Yes.
  Serve(200, R"({"latestVersion": "1.2", "downloadUrl": "https://github.com.evil.example/x"})");
  RunningApp app(desktop, env);
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(Check(app, "veltrano-update-newer", "alt+y")) << app.Trace() << Windows() << test::ReadFile(dir.File("server.txt"));
  EXPECT_TRUE(Answer(app, "veltrano-update-refused"));
  Serve(200, R"({"latestVersion": "1.1.1", "downloadUrl": "https://github.com/x"})");
  EXPECT_TRUE(Check(app, "veltrano-update-current")) << app.Trace() << test::ReadFile(dir.File("requests.txt"))
                                                      << Windows() << test::ReadFile(dir.File("server.txt"));
  Serve(200, R"({"latestVersion": "1.1.1.0"})");
  EXPECT_TRUE(Check(app, "veltrano-update-current"));
  EXPECT_FALSE(test::FileExists(dir.File("opened.txt")));
}

TEST_F(UpdateCheck, FailuresShowTheFailureBox) {
  RunningApp app(desktop, env);
  ASSERT_TRUE(app.started) << app.Output();
  // Has to come before the first Serve, while nothing listens on the port.
  EXPECT_TRUE(Check(app, "veltrano-update-failed"));  // closed port
  // The body alone would announce a newer version, so the failure box shows that the status counts
  // too.
  Serve(500, R"({"latestVersion": "9.9"})");
  EXPECT_TRUE(Check(app, "veltrano-update-failed"));
  // The version is a JSON number where a string is expected.
  Serve(200, R"({"latestVersion": 112, "downloadUrl": "https://github.com/x"})");
  EXPECT_TRUE(Check(app, "veltrano-update-failed"));
  // 1024 spaces sent 1025 times make 1049600 bytes, 1024 more than 1 MiB.
  Serve(200, std::string(1024, ' '), 1025);  // a body over 1 MiB
  EXPECT_TRUE(Check(app, "veltrano-update-failed"));
  // Under the right certificate this reply would bring up the box for a newer version. Only the
  // authority differs, so the failure comes from the certificate.
  Serve(200, R"({"latestVersion": "9.9", "downloadUrl": "https://github.com/x"})", 1, "rogue");
  EXPECT_TRUE(Check(app, "veltrano-update-failed"));  // a certificate from another authority
  EXPECT_FALSE(test::FileExists(dir.File("opened.txt")));
}

TEST_F(UpdateCheck, TwoQuickClicksMakeOneRequest) {
  Serve(200, R"({"latestVersion": "1.1.1"})");
  RunningApp app(desktop, env);
  ASSERT_TRUE(app.started) << app.Output();
  test::Settle(500, "the shown window takes clicks");
  app.Click(900, 40);
  app.SendClick(900, 40);  // the box of the first may already hold the pointer
  ASSERT_TRUE(Answer(app, "veltrano-update-current"));
  // Counting straight away could miss a second request still on its way.
  test::Settle(500, "a second request would have reached the server");
  EXPECT_EQ(Requests(), 1);
}

}  // namespace
}  // namespace veltrano
