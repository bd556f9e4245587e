// MIDI through a real JACK server (dummy driver) and a sending peer of our own:
// --list-midi, the interactive program hearing devices and the DAW port, and the
// missing-facility cases.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "tests/e2e/gui_session.h"
#include "tests/e2e/jack_server.h"

namespace veltrano {
namespace {

using test::Desktop;
using test::ProcessResult;
using test::RunningApp;
using test::JackServer;
using test::Peer;

using test::Utf16ToAscii;

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(JackMidi, ListingHidesNetworkSessions) {
  JackServer server;
  test::TempDir dir;
  Peer peer(server, dir, "peer", "port USB Keyboard\nport Network Session 1\nport Session 1 (RTP)\nhold\n");
  const std::string exe = dir.File("veltrano");
  test::CopyExecutable(VELTRANO_BINARY, exe);
  ProcessResult run;
  ASSERT_TRUE(test::WaitFor([&] {
    run = test::RunProcess({exe, "--list-midi"}, "", {server.Env()});
    return run.out.find("USB Keyboard") != std::string::npos;
  }, 10000)) << run.out << run.err;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "USB Keyboard\r\ndaw_port=0\r\n");
  EXPECT_EQ(run.err, "");
  const std::string file = test::ReadFile(dir.File("midi_devices.txt"));
  EXPECT_EQ(file.size(), run.out.size() * 2);
  EXPECT_EQ(Utf16ToAscii(file), run.out);
}

TEST(JackMidi, LoopbackPortsAreListedAndReported) {
  JackServer server;
  test::TempDir dir;
  Peer peer(server, dir, "loop", "port Piano\nport Veltrano MIDI-In loop\nhold\n");
  ProcessResult run;
  ASSERT_TRUE(test::WaitFor([&] {
    run = test::RunProcess({VELTRANO_BINARY, "--list-midi"}, "", {server.Env()});
    return run.out.find("loop") != std::string::npos;
  }, 10000));
  EXPECT_EQ(run.out, "Piano\r\nVeltrano MIDI-In loop\r\ndaw_port=1\r\n");
}

TEST(JackMidi, NoFacilityIsQuietAndUnavailable) {
  // No JACK server, no ALSA sequencer, or none asked for: the DAW port reports Unavailable
  // at once and nothing is printed. Where the machine has a sequencer, asking for ALSA
  // finds it (quietly too).
  const bool sequencer = access("/dev/snd/seq", R_OK | W_OK) == 0;
  for (const std::string facility : {"jack", "alsa", "none"}) {
    const bool there = facility == "alsa" && sequencer;
    Desktop desktop;
    ASSERT_TRUE(desktop.Ready());
    RunningApp app(desktop, {"JACK_DEFAULT_SERVER=veltrano-no-such-server", "VELTRANO_MIDI=" + facility});
    ASSERT_TRUE(app.started) << app.Output();
    EXPECT_TRUE(app.WaitTrace(there ? "DAW MIDI In: status=1 hr=0x00000000\n" : "DAW MIDI In: status=2 hr=0x80040154\n",
                              2000)) << facility << "\n" << app.Trace();
    EXPECT_EQ(test::ReadFile(app.dir.File("output.txt")), "") << facility;
    const ProcessResult list = test::RunProcess({VELTRANO_BINARY, "--list-midi"}, "",
                                                {"JACK_DEFAULT_SERVER=veltrano-no-such-server", "VELTRANO_MIDI=" + facility});
    if (there) EXPECT_TRUE(list.out.ends_with("\r\ndaw_port=0\r\n")) << list.out;
    else EXPECT_EQ(list.out, "daw_port=0\r\n") << facility;
    EXPECT_EQ(list.err, "") << facility;
  }
}

struct JackGui : ::testing::Test {
  JackServer server;
  Desktop desktop;
  test::TempDir dir;
  void SetUp() override { ASSERT_TRUE(desktop.Ready()); }
  std::string LastNotes(const RunningApp& app) const { return app.LastNotes(); }
  bool WaitNotes(const RunningApp& app, const std::string& notes, int ms = 5000) const { return app.WaitNotes(notes, ms); }
};

TEST_F(JackGui, DevicesAndTheDawPort) {
  RunningApp app(desktop, {server.Env(), "VELTRANO_MIDI=jack"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("DAW MIDI In: status=1 hr=0x00000000\n")) << app.Trace();
  // A keyboard plugged in after start-up is found and heard.
  const std::string sustain = dir.File("sustain"), stop = dir.File("stop");
  Peer keys(server, dir, "keys",
            "port Keys\nlinked Keys\n"
            "send Keys 90 3C 64\nsend Keys 90 40 64\nsend Keys 90 43 64\nawait " + sustain + "\n"
            // Sustain on channel 2 keeps only channel 2's notes.
            "send Keys B1 40 7F\nsend Keys 91 48 64\nsend Keys 81 48 00\nsend Keys 80 3C 00\nawait " + stop + "\n"
            // Stop ends every note of the source.
            "send Keys FC\nhold\n");
  EXPECT_TRUE(app.WaitRender("notes=3 60 64 67\r\n", 8000)) << app.RenderLog().substr(0, 400);
  test::WriteTextFile(sustain, "");
  EXPECT_TRUE(app.WaitRender("notes=3 64 67 72\r\n", 8000));
  test::WriteTextFile(stop, "");
  EXPECT_TRUE(WaitNotes(app, "notes=0", 8000)) << LastNotes(app);

  // The DAW port: connect, play on channel 6, disconnect: the notes end. A port that
  // feeds the DAW port is not heard a second time as a device.
  const std::string leave = dir.File("leave");
  Peer daw(server, dir, "daw",
           "port out\nwait Veltrano:Veltrano MIDI In\nconnect daw:out|Veltrano:Veltrano MIDI In\nlinked out\n"
           "send out 95 30 64\nsend out 95 37 64\nawait " + leave + "\ndisconnect daw:out|Veltrano:Veltrano MIDI In\nhold\n");
  EXPECT_TRUE(app.WaitRender("notes=2 48 55\r\n", 8000))
      << test::ReadFile(dir.File("daw.log")) << app.Trace() << app.RenderLog().substr(app.RenderLog().size() > 600 ? app.RenderLog().size() - 600 : 0);
  test::WriteTextFile(leave, "");
  EXPECT_TRUE(WaitNotes(app, "notes=0", 8000)) << LastNotes(app);
}

TEST_F(JackGui, ChoosingOneDeviceDropsTheOthers) {
  RunningApp app(desktop, {server.Env(), "VELTRANO_MIDI=jack"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("DAW MIDI In: status=1"));
  // Ports A and B are inputs; D plays into the DAW port. After the choice, only A counts.
  const std::string chosen = dir.File("chosen");
  Peer peer(server, dir, "peer",
            "port A\nport B\nport D\nconnect peer:D|Veltrano:Veltrano MIDI In\nlinked A\nlinked B\nlinked D\nawait " +
                chosen + "\nsend B 90 32 64\nsend D 90 34 64\nsend A 90 30 64\nhold\n");
  // Once the program has opened both inputs (the DAW port's feeder is not one), the menu
  // lists them.
  ASSERT_TRUE(test::WaitFor([&] { return server.Connections("peer:A").size() == 1 && server.Connections("peer:B").size() == 1; },
                            8000));
  app.Click(400, 40);  // the device menu: All Devices, A, B, D, Veltrano MIDI In, ...
  ASSERT_TRUE(app.WaitPopupMenu());
  app.Key("Down Down Return");
  ASSERT_TRUE(app.WaitTrace("MIDI input chosen: A\n")) << app.Trace();
  test::WriteTextFile(chosen, "");
  ASSERT_TRUE(app.WaitRender("notes=1 48\r\n", 8000)) << LastNotes(app);
  test::Settle(500, "a message from a device no longer chosen would have arrived");
  EXPECT_EQ(LastNotes(app), "notes=1 48");
  EXPECT_EQ(app.RenderLog().find(" 50"), std::string::npos);
  EXPECT_EQ(app.RenderLog().find(" 52"), std::string::npos);
}

TEST_F(JackGui, TakenClientNameStillPublishesThePort) {
  Peer squatter(server, dir, "Veltrano", "hold\n");
  test::WaitFor([&] { return test::RunProcess({"jack_lsp"}, "", {server.Env()}).exitCode == 0; }, 2000);
  test::Settle(500, "the squatting client holds its name");
  RunningApp app(desktop, {server.Env(), "VELTRANO_MIDI=jack"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("DAW MIDI In: status=1 hr=0x00000000\n")) << app.Trace();
  EXPECT_TRUE(app.WaitTrace("DAW MIDI In: client name Veltrano is taken; published as Veltrano-")) << app.Trace();
  const std::string ports = test::RunProcess({"jack_lsp"}, "", {server.Env()}).out;
  EXPECT_NE(ports.find(":Veltrano MIDI In"), std::string::npos) << ports;
}

TEST_F(JackGui, ServerGoingAwayAndComingBack) {
  Peer keys(server, dir, "keys", "port Keys\nhold\n");
  RunningApp app(desktop, {server.Env(), "VELTRANO_MIDI=jack"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("DAW MIDI In: status=1"));
  test::Settle(500, "the DAW port takes connections");
  Peer play(server, dir, "play", "port p\nconnect play:p|Veltrano:Veltrano MIDI In\nlinked p\nsend p 90 3C 64\nhold\n");
  ASSERT_TRUE(app.WaitRender("notes=1 60\r\n", 8000)) << app.Trace() << test::ReadFile(dir.File("play.log"))
                                                    << app.RenderLog().substr(app.RenderLog().size() > 300 ? app.RenderLog().size() - 300 : 0);
  test::Terminate(server.pid);
  server.pid = -1;
  EXPECT_TRUE(WaitNotes(app, "notes=0", 8000)) << LastNotes(app);
  EXPECT_FALSE(app.WindowId("^Veltrano$").empty());
  EXPECT_EQ(test::WaitExit(app.pid, 300), -1);  // still running
  EXPECT_TRUE(app.WaitTrace("DAW MIDI In: status=3 hr=0x80070020\n")) << app.Trace();

  EXPECT_TRUE(app.WaitTrace("JACK server stopped\n")) << app.Trace();

  // The server comes back with a keyboard: the program finds both by itself, and the DAW
  // port again (the rescan from the menu is ThirtyRestartsWithRescan's).
  server.Start();
  Peer again(server, dir, "again", "port Keys\nlinked Keys\nsend Keys 90 3E 64\nsend Keys 90 41 64\nhold\n");
  EXPECT_TRUE(app.WaitTrace("JACK server found again\n", 8000)) << app.Trace();
  EXPECT_TRUE(app.WaitRender("notes=2 62 65\r\n", 8000)) << test::ReadFile(dir.File("again.log")) << app.Trace()
                                                      << app.RenderLog().substr(app.RenderLog().size() > 300 ? app.RenderLog().size() - 300 : 0);
  EXPECT_TRUE(test::WaitFor([&] { return Occurrences(app.Trace(), "DAW MIDI In: status=1 hr=0x00000000\n") == 2; }, 8000))
      << app.Trace();
  EXPECT_EQ(test::WaitExit(app.pid, 300), -1);
}

// A keyboard behind a bridge is unplugged: the bridge keeps its client and unregisters the
// port. The notes that port held end, and our port for it goes.
// A sound input on JACK: another client's audio output, chosen in the settings, heard
// as its notes through an audio port of ours; when the peer's port goes, the notes end and
// our port goes with it. All Devices listens to no audio output.
TEST_F(JackGui, AnAudioOutputIsASoundInput) {
  Peer tone(server, dir, "tone", "tone out 48 64 67 72\nawait " + dir.File("quiet") + "\nunregister out\nhold\n");
  ASSERT_TRUE(test::WaitFor([&] { return test::RunProcess({"jack_lsp"}, "", {server.Env()}).out.find("tone:out") != std::string::npos; },
                            5000));
  {
    RunningApp all(desktop, {server.Env(), "VELTRANO_MIDI=jack"});
    ASSERT_TRUE(all.started) << all.Output();
    ASSERT_TRUE(all.WaitTrace("DAW MIDI In: status=1"));
    test::Settle(500, "an audio output All Devices had opened would be connected by now");
    EXPECT_TRUE(server.Connections("tone:out").empty());
  }
  const std::string config = dir.File("config");
  test::MakeDirectory(config);
  test::WriteTextFile(config + "/settings.json", "{\"device\": \"Audio: tone:out\"}\n");
  RunningApp app(desktop, {server.Env(), "VELTRANO_MIDI=jack", "VELTRANO_CONFIG_DIR=" + config});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(test::WaitFor([&] { return server.Connections("tone:out").size() == 1; }, 8000))
      << app.Trace() << test::RunProcess({"jack_lsp", "-c"}, "", {server.Env()}).out;
  EXPECT_TRUE(test::WaitFor([&] { return app.LastPitchClasses() == std::set<int>{0, 4, 7}; }, 8000)) << app.LastNotes();
  test::WriteTextFile(dir.File("quiet"), "");
  EXPECT_TRUE(WaitNotes(app, "notes=0", 8000)) << LastNotes(app);
  EXPECT_TRUE(test::WaitFor([&] {
    return test::RunProcess({"jack_lsp"}, "", {server.Env()}).out.find("Veltrano:audio-in-") == std::string::npos;
  }, 8000)) << test::RunProcess({"jack_lsp"}, "", {server.Env()}).out;
}

TEST_F(JackGui, APortThatGoesAwayEndsItsNotes) {
  Peer keys(server, dir, "bridge",
            "port Keys\nport Other\nlinked Keys\nsend Keys 90 3C 64\nsend Keys 90 40 64\nawait " + dir.File("unplug") + "\n"
            "unregister Keys\nhold\n");
  RunningApp app(desktop, {server.Env(), "VELTRANO_MIDI=jack"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitRender("notes=2 60 64\r\n", 8000)) << test::ReadFile(dir.File("bridge.log")) << app.Trace();
  test::WriteTextFile(dir.File("unplug"), "");
  EXPECT_TRUE(WaitNotes(app, "notes=0", 5000)) << LastNotes(app);
  EXPECT_TRUE(test::WaitFor([&] { return server.OwnInputPorts() == 1; }, 5000))
      << test::RunProcess({"jack_lsp", "-c"}, "", {server.Env()}).out;
  EXPECT_EQ(server.Connections("bridge:Other").size(), 1u);
}

// Keys held on one keyboard survive another keyboard being plugged in and a DAW connecting
// to our port: their later note-offs still end them. Inputs that go away take only their
// own notes.
TEST_F(JackGui, NewInputsKeepTheHeldChord) {
  const std::string go = dir.File("go"), go2 = dir.File("go2");
  Peer a(server, dir, "a", "port A\nlinked A\nsend A 90 3C 64\nsend A 90 40 64\nawait " + go +
                               "\nsend A 80 3C 00\nhold\n");
  RunningApp app(desktop, {server.Env(), "VELTRANO_MIDI=jack"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("DAW MIDI In: status=1"));
  ASSERT_TRUE(app.WaitRender("notes=2 60 64\r\n", 8000)) << test::ReadFile(dir.File("a.log"));
  Peer b(server, dir, "b", "port B\nlinked B\nsend B 90 43 64\nhold\n");
  ASSERT_TRUE(WaitNotes(app, "notes=3 60 64 67", 8000)) << LastNotes(app);
  Peer daw(server, dir, "daw",
           "port out\nconnect daw:out|Veltrano:Veltrano MIDI In\nlinked out\nsend out 90 48 64\nawait " + go2 +
               "\ndisconnect daw:out|Veltrano:Veltrano MIDI In\nhold\n");
  ASSERT_TRUE(WaitNotes(app, "notes=4 60 64 67 72", 8000)) << LastNotes(app);
  test::WriteTextFile(go, "");
  ASSERT_TRUE(WaitNotes(app, "notes=3 64 67 72", 8000)) << LastNotes(app);
  test::Terminate(b.pid);  // the whole client goes
  b.pid = -1;
  ASSERT_TRUE(WaitNotes(app, "notes=2 64 72", 8000)) << LastNotes(app) << app.Trace();
  test::WriteTextFile(go2, "");  // the DAW lets go of our port
  EXPECT_TRUE(WaitNotes(app, "notes=1 64", 8000)) << LastNotes(app);
}

long ResidentKiB(int pid) {
  std::istringstream in(test::ReadFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// "Rescan MIDI devices", the device menu's last item. The click is sent again when no
// menu opened: the window manager can lose it while the focus moves.
bool ChooseRescan(const RunningApp& app) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    app.Click(400, 40);
    if (!app.WaitPopupMenu(true, 3000)) continue;
    app.Key("Up Return");
    return app.WaitPopupMenu(false, 3000);
  }
  return false;
}

// The server stops while a chord sounds and a new one starts, 30 times in one run of the
// program: each time the chord ends, the trace says the server stopped and was found
// again, the DAW port is published again, and a chord played on the new server's keyboard
// is heard. With `rescan`, "Rescan MIDI devices" is chosen before playing; without, the
// program counts the new inputs by itself.
void RestartThirtyTimes(JackGui& t, bool rescan) {
  RunningApp app(t.desktop, {t.server.Env(), "VELTRANO_MIDI=jack"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("DAW MIDI In: status=1 hr=0x00000000\n", 8000)) << app.Trace();
  const long rssBefore = ResidentKiB(app.pid);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string client = "keys" + std::to_string(round);
    const std::string go = t.dir.File(client + ".go");
    Peer keys(t.server, t.dir, client,
              "port Keys\nlinked Keys\n" + (rescan ? "await " + go + "\n" : "") +
                  "send Keys 90 3C 64\nsend Keys 90 40 64\nsend Keys 90 43 64\nhold\n");
    if (rescan) {
      // The program opens the new keyboard by itself first; the rescan replaces our port for it.
      std::vector<std::string> before;
      ASSERT_TRUE(test::WaitFor([&] { return !(before = t.server.Connections(client + ":Keys")).empty(); }, 10000));
      ASSERT_TRUE(ChooseRescan(app));
      ASSERT_TRUE(test::WaitFor([&] {
        const std::vector<std::string> now = t.server.Connections(client + ":Keys");
        return !now.empty() && now != before;
      }, 10000)) << app.Trace();
      test::WriteTextFile(go, "");
    }
    ASSERT_TRUE(t.WaitNotes(app, "notes=3 60 64 67", 10000)) << t.LastNotes(app) << app.Trace();
    test::Terminate(t.server.pid);
    t.server.pid = -1;
    ASSERT_TRUE(t.WaitNotes(app, "notes=0", 10000)) << t.LastNotes(app);
    ASSERT_TRUE(test::WaitFor([&] { return Occurrences(app.Trace(), "JACK server stopped\n") == round + 1; }, 10000))
        << app.Trace();
    t.server.Start();
    ASSERT_TRUE(test::WaitFor([&] { return Occurrences(app.Trace(), "JACK server found again\n") == round + 1; },
                              10000)) << app.Trace();
    ASSERT_TRUE(test::WaitFor([&] {
      return Occurrences(app.Trace(), "DAW MIDI In: status=1 hr=0x00000000\n") == round + 2;
    }, 10000)) << app.Trace();
  }
  std::printf("resident memory: %ld KiB before, %ld KiB after 30 server restarts\n", rssBefore, ResidentKiB(app.pid));
  t.desktop.X({"wmctrl", "-c", "Veltrano", "-F"});
  EXPECT_EQ(app.Exit(10000), 0) << app.Trace();
}

// The bridge process stops answering (as a client stuck inside libjack would): the next
// request ends it, a new one connects to the same server, and its inputs are heard.
TEST_F(JackGui, AStuckBridgeIsReplaced) {
  Peer keys(server, dir, "keys", "port Keys\nhold\n");
  RunningApp app(desktop, {server.Env(), "VELTRANO_MIDI=jack"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("DAW MIDI In: status=1 hr=0x00000000\n")) << app.Trace();
  const std::string bridge = test::RunProcess({"pgrep", "-P", std::to_string(app.pid), "-f", "jack-bridge"}).out;
  ASSERT_FALSE(bridge.empty());
  ASSERT_EQ(test::RunProcess({"kill", "-STOP", bridge.substr(0, bridge.find('\n'))}).exitCode, 0);
  ASSERT_TRUE(ChooseRescan(app));
  ASSERT_TRUE(app.WaitTrace("JACK server found again\n", 10000)) << app.Trace();
  Peer play(server, dir, "play", "port p\nlinked p\nsend p 90 3C 64\nsend p 90 43 64\nhold\n");
  EXPECT_TRUE(WaitNotes(app, "notes=2 60 67", 10000)) << LastNotes(app) << app.Trace();
  EXPECT_TRUE(test::WaitFor([&] { return Occurrences(app.Trace(), "DAW MIDI In: status=1 hr=0x00000000\n") == 2; }, 10000))
      << app.Trace();
  const std::string now = test::RunProcess({"pgrep", "-P", std::to_string(app.pid), "-f", "jack-bridge"}).out;
  EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), 1) << "one bridge at a time: " << now;
}

// The bridge is stopped (SIGSTOP) while a key is held and the program asks it nothing:
// its heartbeat stops, so it is replaced within seconds by itself, the held chord ends
// with it, and the new bridge hears the keyboard.
TEST_F(JackGui, AStoppedBridgeIsReplacedByItsSilence) {
  const std::string go = dir.File("go");
  Peer keys(server, dir, "keys", "port Keys\nlinked Keys\nsend Keys 90 3C 64\nawait " + go +
                                     "\nlinked Keys\nsend Keys 90 40 64\nhold\n");
  RunningApp app(desktop, {server.Env(), "VELTRANO_MIDI=jack"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(WaitNotes(app, "notes=1 60", 10000)) << LastNotes(app) << app.Trace();
  const std::vector<std::string> before = server.Connections("keys:Keys");
  const std::string bridge = test::RunProcess({"pgrep", "-P", std::to_string(app.pid), "-f", "jack-bridge"}).out;
  ASSERT_FALSE(bridge.empty());
  ASSERT_EQ(test::RunProcess({"kill", "-STOP", bridge.substr(0, bridge.find('\n'))}).exitCode, 0);
  EXPECT_TRUE(WaitNotes(app, "notes=0", 10000)) << LastNotes(app) << app.Trace();
  ASSERT_TRUE(app.WaitTrace("JACK server found again\n", 10000)) << app.Trace();
  // The keyboard is heard through the new bridge's port once it is connected.
  ASSERT_TRUE(test::WaitFor([&] {
    const std::vector<std::string> now = server.Connections("keys:Keys");
    return now.size() == 1 && now != before;
  }, 10000)) << test::RunProcess({"jack_lsp", "-c"}, "", {server.Env()}).out;
  test::WriteTextFile(go, "");
  EXPECT_TRUE(WaitNotes(app, "notes=1 64", 10000)) << LastNotes(app) << app.Trace();
}

TEST_F(JackGui, ThirtyRestartsWithRescan) { RestartThirtyTimes(*this, true); }
TEST_F(JackGui, ThirtyRestartsFoundByThemselves) { RestartThirtyTimes(*this, false); }

// Where a program that stopped answering is stuck.
std::string Backtrace(int pid) {
  return test::RunProcess({"gdb", "-p", std::to_string(pid), "-batch", "-ex", "thread apply all bt"}).out;
}

// More inputs than the backend opens at once: the others stay listed, and the trace says
// which were not opened.
TEST_F(JackGui, InputsBeyondTheLimitAreNamedInTheTrace) {
  std::string script;
  for (int i = 1; i <= 70; ++i) script += "port p" + std::to_string(i) + "\n";
  Peer many(server, dir, "many", script + "hold\n");
  ASSERT_TRUE(test::WaitFor([&] {
    return test::RunProcess({"jack_lsp"}, "", {server.Env()}).out.find("many:p70") != std::string::npos;
  }, 5000));
  RunningApp app(desktop, {server.Env(), "VELTRANO_MIDI=jack"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("MIDI input not opened: p70\n", 8000)) << app.Trace();
  EXPECT_NE(app.Trace().find("MIDI input not opened: p65\n"), std::string::npos);
  EXPECT_EQ(app.Trace().find("MIDI input not opened: p64\n"), std::string::npos);
}

// The server stops while a note sounds, 30 times: the window always answers afterwards and
// closes with exit code 0.
// The built-in sound on the program's own JACK ports, measured by a peer's meter: a typed
// chord sounds while it is held and falls silent after; a keyboard's notes sound only with
// "Sound: all inputs"; a sound font that is not there leaves the sound unavailable and
// everything else as it was.
struct JackSound : JackGui {
  std::string levels = dir.File("levels.txt");
  std::unique_ptr<Peer> meter;
  std::unique_ptr<RunningApp> Start(const std::string& settings) {
    test::MakeDirectory(dir.File("config"));
    test::WriteTextFile(dir.File("config/settings.json"), settings);
    return std::make_unique<RunningApp>(desktop, std::vector<std::string>{server.Env(), "VELTRANO_MIDI=jack",
                                                                         "VELTRANO_CONFIG_DIR=" + dir.File("config")});
  }
  void Meter() {
    meter = std::make_unique<Peer>(server, dir, "meter",
                                   "wait Veltrano:Sound L\nmeter level " + levels + "\nconnect Veltrano:Sound L|meter:level\nhold\n");
  }
  std::vector<double> Levels() const {
    std::vector<double> all;
    std::istringstream in(test::ReadFile(levels));
    for (double level; in >> level;) all.push_back(level);
    return all;
  }
  // The loudest of the levels measured after the first `from`.
  double Loudest(size_t from) const {
    const std::vector<double> all = Levels();
    double loudest = 0;
    for (size_t i = from; i < all.size(); ++i) loudest = std::max(loudest, all[i]);
    return loudest;
  }
  bool WaitSound(size_t from) const { return test::WaitFor([&] { return Loudest(from) > 0.01; }, 5000); }
  // Half a second of levels below the noise floor.
  bool WaitSilence() const {
    return test::WaitFor([&] {
      const std::vector<double> all = Levels();
      if (all.size() < 25) return false;
      return std::all_of(all.end() - 25, all.end(), [](double level) { return level < 1e-4; });
    }, 10000);
  }
};

TEST_F(JackSound, ATypedChordSoundsAndEnds) {
  Peer keys(server, dir, "keys", "port Keys\nlinked Keys\nawait " + dir.File("go") + "\nsend Keys 90 48 64\nhold\n");
  auto app = Start("{\"sound\": true}\n");
  ASSERT_TRUE(app->started) << app->Output();
  ASSERT_TRUE(app->WaitTrace("Sound: FluidSynth on JACK, ")) << app->Trace();
  Meter();
  ASSERT_TRUE(WaitSilence()) << test::ReadFile(levels);
  // The program's ports reach the speakers by themselves.
  const std::vector<std::string> left = server.Connections("Veltrano:Sound L");
  EXPECT_NE(std::find(left.begin(), left.end(), "system:playback_1"), left.end());
  EXPECT_EQ(server.Connections("Veltrano:Sound R"), std::vector<std::string>{"system:playback_2"});
  ASSERT_TRUE(app->ShowTyping());
  size_t before = Levels().size();
  desktop.X({"xdotool", "keydown", "a", "keydown", "d", "keydown", "g"});
  ASSERT_TRUE(app->WaitRender("notes=3 60 64 67\r\n")) << app->LastNotes();
  EXPECT_TRUE(WaitSound(before)) << test::ReadFile(levels);
  desktop.X({"xdotool", "keyup", "a", "keyup", "d", "keyup", "g"});
  EXPECT_TRUE(WaitSilence()) << test::ReadFile(levels);
  // A keyboard's note is shown, not sounded: it has its own sound.
  before = Levels().size();
  test::WriteTextFile(dir.File("go"), "");
  ASSERT_TRUE(app->WaitRender("notes=1 72\r\n", 8000)) << app->Trace();
  test::Settle(500, "a note sent to the synthesizer sounds within a period");
  EXPECT_LT(Loudest(before), 1e-4);
}

TEST_F(JackSound, AllInputsSoundTheKeyboardToo) {
  Peer keys(server, dir, "keys", "port Keys\nlinked Keys\nawait " + dir.File("go") + "\nsend Keys 90 48 64\nawait " +
                                     dir.File("stop") + "\nsend Keys 80 48 00\nhold\n");
  auto app = Start("{\"sound\": true, \"soundAllInputs\": true}\n");
  ASSERT_TRUE(app->started) << app->Output();
  ASSERT_TRUE(app->WaitTrace("Sound: FluidSynth on JACK, ")) << app->Trace();
  Meter();
  ASSERT_TRUE(WaitSilence()) << test::ReadFile(levels);
  const size_t before = Levels().size();
  test::WriteTextFile(dir.File("go"), "");
  ASSERT_TRUE(app->WaitRender("notes=1 72\r\n", 8000)) << app->Trace();
  EXPECT_TRUE(WaitSound(before)) << test::ReadFile(levels);
  test::WriteTextFile(dir.File("stop"), "");
  EXPECT_TRUE(WaitSilence()) << test::ReadFile(levels);
}

TEST_F(JackSound, AMissingSoundFontLeavesTheRestAsItWas) {
  auto app = Start("{\"sound\": true, \"soundFont\": \"/nonexistent/piano.sf2\"}\n");
  ASSERT_TRUE(app->started) << app->Output();
  ASSERT_TRUE(app->WaitTrace("Sound unavailable: the sound font /nonexistent/piano.sf2 (the settings' soundFont) is not a file\n"))
      << app->Trace();
  EXPECT_TRUE(server.Connections("Veltrano:Sound L").empty());
  EXPECT_EQ(test::RunProcess({"jack_lsp"}, "", {server.Env()}).out.find("Veltrano:Sound"), std::string::npos);
  ASSERT_TRUE(app->ShowTyping());
  desktop.X({"xdotool", "keydown", "a", "keydown", "d", "keydown", "g"});
  EXPECT_TRUE(app->WaitRender("notes=3 60 64 67\r\n")) << app->LastNotes();
  desktop.X({"xdotool", "keyup", "a", "keyup", "d", "keyup", "g"});
  EXPECT_TRUE(app->WaitTrace("DAW MIDI In: status=1 hr=0x00000000\n")) << app->Trace();
}

// A sound font past the size limit is not loaded (FluidSynth keeps all of it in memory):
// the reason is said and the rest goes on. The file is sparse: it takes no disk.
TEST_F(JackSound, AFontTooLargeIsRefused) {
  const std::string font = dir.File("huge.sf2");
  ASSERT_EQ(test::RunProcess({"truncate", "-s", "600M", font}).exitCode, 0);
  auto app = Start("{\"sound\": true, \"soundFont\": \"" + font + "\"}\n");
  ASSERT_TRUE(app->started) << app->Output();
  EXPECT_TRUE(app->WaitTrace("Sound unavailable: the font is larger than 512 MB (" + font + ")\n")) << app->Trace();
  ASSERT_TRUE(app->ShowTyping());
  desktop.X({"xdotool", "keydown", "a"});
  EXPECT_TRUE(app->WaitRender("notes=1 60\r\n")) << app->LastNotes();
  desktop.X({"xdotool", "keyup", "a"});
}

TEST_F(JackGui, StoppingTheServerNeverHangs) {
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (server.pid < 0) server.Start();
    Peer keys(server, dir, "keys" + std::to_string(round), "port Keys\nlinked Keys\nsend Keys 90 3C 64\nhold\n");
    RunningApp app(desktop, {server.Env(), "VELTRANO_MIDI=jack"});
    ASSERT_TRUE(app.started) << app.Output();
    ASSERT_TRUE(app.WaitRender("notes=1 60\r\n", 8000)) << app.Trace();
    test::Terminate(server.pid);
    server.pid = -1;
    ASSERT_TRUE(app.WaitTrace("DAW MIDI In: status=3 hr=0x80070020\n", 8000)) << app.Trace();
    ASSERT_TRUE(WaitNotes(app, "notes=0", 8000)) << LastNotes(app);
    // The window still answers (ShowTyping sends Ctrl+K again if the key was lost).
    ASSERT_TRUE(app.ShowTyping()) << app.Trace() << Backtrace(app.pid);
    desktop.X({"wmctrl", "-c", "Veltrano", "-F"});
    const int code = app.Exit(5000);
    ASSERT_EQ(code, 0) << app.Trace() << (code == -1 ? Backtrace(app.pid) : "");
  }
}

}  // namespace
}  // namespace veltrano
