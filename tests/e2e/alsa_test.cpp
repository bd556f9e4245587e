// MIDI through the real ALSA sequencer, with a sending client of our own (seq_peer):
// the listing rules, --list-midi, the DAW port and its senders leaving, hot-plug, an
// overflowing input queue and a refused sequencer. The sequencer is the kernel's: these
// run inside the VM of tools/alsa-vm.sh (CTest starts them there).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "tests/e2e/gui_session.h"

namespace veltrano {
namespace {

using test::Desktop;
using test::ProcessResult;
using test::RunningApp;

// A sequencer peer that runs a script; kept alive by "hold".
struct Peer : test::ScriptPeer {
  Peer(const test::TempDir& dir, const std::string& client, const std::string& script)
      : ScriptPeer(VELTRANO_SEQ_PEER, dir, client, script) {}
};

using test::Utf16ToAscii;

std::string ListMidi(const std::string& exe) {
  return test::RunProcess({exe, "--list-midi"}, "", {"VELTRANO_MIDI=alsa"}).out;
}

// What `aconnect -l` says port `port` of client `client` sends to ("128:0, 128:1"), or "".
std::string ConnectingTo(const std::string& client, const std::string& port) {
  std::istringstream in(test::RunProcess({"aconnect", "-l"}).out);
  std::string line;
  bool inClient = false, inPort = false;
  while (std::getline(in, line)) {
    if (line.rfind("client ", 0) == 0) {
      inClient = line.find("'" + client + "'") != std::string::npos;
      inPort = false;
    } else if (inClient && line.rfind("    ", 0) == 0 && line.find('\'') != std::string::npos) {
      const size_t open = line.find('\''), close = line.rfind('\'');
      std::string name = line.substr(open + 1, close - open - 1);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      inPort = name == port;
    } else if (inPort && line.find("Connecting To: ") != std::string::npos) {
      return line.substr(line.find("Connecting To: ") + 15);
    }
  }
  return "";
}

struct AlsaGui : ::testing::Test {
  Desktop desktop;
  test::TempDir dir;
  void SetUp() override {
    ASSERT_EQ(access("/dev/snd/seq", R_OK | W_OK), 0) << "no ALSA sequencer: run these through tools/alsa-vm.sh";
    ASSERT_TRUE(desktop.Ready());
  }
  std::string LastNotes(const RunningApp& app) const { return app.LastNotes(); }
  bool WaitNotes(const RunningApp& app, const std::string& notes, int ms = 10000) const { return app.WaitNotes(notes, ms); }
};

TEST(AlsaListing, TypesCapabilitiesAndHiddenNames) {
  ASSERT_EQ(access("/dev/snd/seq", R_OK | W_OK), 0) << "no ALSA sequencer: run these through tools/alsa-vm.sh";
  test::TempDir dir;
  Peer peer(dir, "lister",
            "port Keys read write generic\n"
            "port \"Synth Out\" read synth\n"
            "port \"App Out\" read app\n"
            "port \"Write Only\" write generic\n"
            "port Hidden read noexport app\n"
            "port Plain plainread generic\n"
            "port Untyped read untyped\n"
            "port \"MIDI 2.0\" read endpoint generic\n"
            "port \"Group 2\" read inactive generic\n"
            "port \"Network Session 1\" read app\n"
            "port \"Session 1 (RTP)\" read app\n"
            "hold\n");
  const std::string exe = dir.File("veltrano");
  ASSERT_TRUE(test::CopyExecutable(VELTRANO_BINARY, exe));
  std::string out;
  ASSERT_TRUE(test::WaitFor([&] { return (out = ListMidi(exe)).find("App Out") != std::string::npos; }, 10000)) << out;
  // The kernel's own clients first (Midi Through, the four virtual raw MIDI ports), then ours.
  EXPECT_EQ(out,
            "Midi Through Port-0\r\nVirMIDI 0-0\r\nVirMIDI 0-1\r\nVirMIDI 0-2\r\nVirMIDI 0-3\r\n"
            "Keys\r\nSynth Out\r\nApp Out\r\ndaw_port=0\r\n");
  EXPECT_EQ(Utf16ToAscii(test::ReadFile(dir.File("midi_devices.txt"))), out);
  // Listing subscribes to nothing.
  EXPECT_EQ(ConnectingTo("lister", "Keys"), "");
}

TEST(AlsaListing, ALoopbackPortIsReported) {
  ASSERT_EQ(access("/dev/snd/seq", R_OK | W_OK), 0);
  test::TempDir dir;
  Peer peer(dir, "loop", "port \"Veltrano MIDI In loop\" read write app\nhold\n");
  std::string out;
  ASSERT_TRUE(test::WaitFor([&] { return (out = ListMidi(VELTRANO_BINARY)).find("loop") != std::string::npos; }, 10000));
  EXPECT_NE(out.find("Veltrano MIDI In loop\r\ndaw_port=1\r\n"), std::string::npos) << out;
}

// The DAW port: published, heard from a subscribed sender (which is then no device of its
// own), and its notes end whichever way the sender leaves: unsubscribing, exiting, killed,
// and a sender that only sent to the port without subscribing.
TEST_F(AlsaGui, TheDawPortAndItsSendersLeaving) {
  RunningApp app(desktop, {"VELTRANO_MIDI=alsa"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("DAW MIDI In: status=1 hr=0x00000000\n", 10000)) << app.Trace();
  ASSERT_NE(test::RunProcess({"aconnect", "-l"}).out.find("'Veltrano MIDI In"), std::string::npos);

  const struct { const char* client; const char* connect; const char* leave; } senders[] = {
      {"unsubscribes", "subscribe", "unsubscribe out Veltrano \"Veltrano MIDI In\"\nhold\n"},
      {"exits", "subscribe", ""},
      {"is killed", "subscribe", "die\n"},
      {"sends directly and exits", "direct", ""},
  };
  int round = 0;
  for (const auto& s : senders) {
    SCOPED_TRACE(s.client);
    const std::string name = "daw" + std::to_string(round++);
    const std::string go = dir.File(name + ".go"), leave = dir.File(name + ".leave");
    // The sender's port is readable too: while it feeds the DAW port it is no device.
    Peer daw(dir, name,
             std::string("port out read write app\n") + s.connect + " out Veltrano \"Veltrano MIDI In\"\nawait " + go +
                 "\nsend out 95 30 64\nsend out 95 37 64\nawait " + leave + "\n" + s.leave);
    if (std::string(s.connect) == "subscribe") {
      // Our own subscription to it, made when it appeared, goes when it feeds the DAW port.
      ASSERT_TRUE(test::WaitFor([&] {
        const std::string to = ConnectingTo(name, "out");
        return !to.empty() && to.find(',') == std::string::npos;
      }, 10000)) << ConnectingTo(name, "out");
    }
    test::WriteTextFile(go, "");
    ASSERT_TRUE(WaitNotes(app, "notes=2 48 55")) << LastNotes(app) << test::ReadFile(dir.File(name + ".log"));
    test::WriteTextFile(leave, "");
    ASSERT_TRUE(WaitNotes(app, "notes=0")) << LastNotes(app) << app.Trace();
  }
}

// Plugging in and unplugging: inputs that stay keep their notes, one that goes takes its
// own, and the ones that stay are still heard.
TEST_F(AlsaGui, HotPlugKeepsTheOtherInputsNotes) {
  const std::string releaseA = dir.File("a.release"), unplugB = dir.File("b.unplug");
  Peer a(dir, "kbdA", "port A read write generic\nlinked A\nsend A 90 3C 64\nsend A 90 40 64\nawait " + releaseA +
                          "\nsend A 80 3C 00\nhold\n");
  RunningApp app(desktop, {"VELTRANO_MIDI=alsa"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(WaitNotes(app, "notes=2 60 64")) << LastNotes(app) << test::ReadFile(dir.File("kbdA.log"));
  {
    Peer b(dir, "kbdB", "port B read write generic\nlinked B\nsend B 90 43 64\nawait " + unplugB + "\ndelete B\nhold\n");
    ASSERT_TRUE(WaitNotes(app, "notes=3 60 64 67")) << LastNotes(app);
    test::WriteTextFile(unplugB, "");  // the port goes, the client stays
    ASSERT_TRUE(WaitNotes(app, "notes=2 60 64")) << LastNotes(app);
    Peer c(dir, "kbdC", "port C read write generic\nlinked C\nsend C 90 48 64\nhold\n");
    ASSERT_TRUE(WaitNotes(app, "notes=3 60 64 72")) << LastNotes(app);
    test::Terminate(c.pid);  // the whole client goes
    c.pid = -1;
    ASSERT_TRUE(WaitNotes(app, "notes=2 60 64")) << LastNotes(app);
  }
  test::WriteTextFile(releaseA, "");
  EXPECT_TRUE(WaitNotes(app, "notes=1 64")) << LastNotes(app);
}

// A flood overflows the program's input queue: events are lost, note-offs among them, so
// every note ends and the inputs are counted again; what comes after is heard.
TEST_F(AlsaGui, AnOverflowingQueueEndsTheNotesAndHearsAgain) {
  const std::string flood = dir.File("flood.go"), after = dir.File("after.go");
  Peer f(dir, "flooder", "port F read write generic\nlinked F\nsend F 90 3C 64\nawait " + flood +
                             "\nflood F 40000\nawait " + after + "\nsend F 90 48 64\nhold\n");
  RunningApp app(desktop, {"VELTRANO_MIDI=alsa"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(WaitNotes(app, "notes=1 60")) << LastNotes(app);
  test::WriteTextFile(flood, "");
  // The flood plays notes 36 to 59 in pairs: only the reset after an overflow ends 60.
  ASSERT_TRUE(WaitNotes(app, "notes=0", 60000))
      << LastNotes(app) << " (the held note did not end: the queue did not overflow, or its reset was lost)";
  test::WriteTextFile(after, "");
  EXPECT_TRUE(WaitNotes(app, "notes=1 72", 30000)) << LastNotes(app);
}

// Without access to the sequencer (an unprivileged user: /dev/snd/seq is root's), the DAW
// port is a failure with its errno, EACCES.
TEST_F(AlsaGui, NoAccessIsAFailureWithItsErrno) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  const std::string folder = dir.File("user");
  ASSERT_TRUE(test::MakeDirectory(folder));
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  ASSERT_TRUE(test::CopyExecutable(VELTRANO_BINARY, folder + "/veltrano"));
  std::vector<std::string> argv = test::UnprivilegedPrefix();
  argv.push_back(folder + "/veltrano");
  const int pid = test::Spawn(argv, {"DISPLAY=" + desktop.display, "VELTRANO_MIDI=alsa", "HOME=" + folder,
                                     "VELTRANO_CONFIG_DIR=" + folder + "/config", "NO_AT_BRIDGE=1"});
  EXPECT_TRUE(test::WaitFor([&] {
    return Utf16ToAscii(test::ReadFile(folder + "/trace.log")).find("DAW MIDI In: status=3 hr=0x8007000D\n") !=
           std::string::npos;
  }, 15000)) << Utf16ToAscii(test::ReadFile(folder + "/trace.log"));
  test::Terminate(pid);
}

}  // namespace
}  // namespace veltrano
