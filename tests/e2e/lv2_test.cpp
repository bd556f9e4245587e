// The LV2 bundle in a real host: jalv under a JACK server (dummy driver) of the test's own,
// with the MIDI peer sending into it and listening to what comes out; the bundle's Turtle
// checked by the Debian tools; the UI in jalv.gtk3 on a private X server.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/e2e/gui_session.h"
#include "tests/e2e/jack_server.h"
#include "tests/support/png.h"

namespace veltrano {
namespace {

using test::JackServer;
using test::Peer;

constexpr const char* kUri = "urn:veltrano:chord-view";
constexpr const char* kAudioUri = "urn:veltrano:chord-view-audio";

// LV2_PATH holds the bundle alone (other plug-in folders there make the host complain).
std::string LinkBundle(const test::TempDir& dir) {
  std::filesystem::create_directories(dir.File("lv2"));
  if (!std::filesystem::exists(dir.File("lv2/veltrano.lv2")))
    std::filesystem::create_directory_symlink(VELTRANO_LV2_BUNDLE, dir.File("lv2/veltrano.lv2"));
  return "LV2_PATH=" + dir.File("lv2");
}

// The settings are kept in the state, readable by hosts and not offered to them as
// properties to set (a host shows those as controls).
TEST(Lv2Bundle, TheSettingsAreReadableStateNotControls) {
  const std::string turtle = test::ReadFile(std::string(VELTRANO_LV2_BUNDLE) + "/veltrano.ttl");
  for (const char* key : {"key", "language", "middle-c", "size"})
    EXPECT_NE(turtle.find(std::string("patch:readable <") + kUri + "#" + key + ">"), std::string::npos) << key;
  EXPECT_EQ(turtle.find("patch:writable"), std::string::npos);
}

TEST(Lv2Bundle, TurtleIsValid) {
  for (const char* name : {"manifest.ttl", "veltrano.ttl", "veltrano-audio.ttl"}) {
    const test::ProcessResult parsed =
        test::RunProcess({"serdi", "-i", "turtle", "-o", "ntriples", std::string(VELTRANO_LV2_BUNDLE) + "/" + name});
    EXPECT_EQ(parsed.exitCode, 0) << name << ": " << parsed.err;
  }
  // Against the LV2 vocabularies on this machine: the only complaints may be about the
  // framework's mod: annotations, whose vocabulary Debian does not ship.
  std::vector<std::string> args = {"sord_validate"};
  for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/lib/lv2"))
    if (entry.path().extension() == ".ttl") args.push_back(entry.path().string());
  args.push_back(std::string(VELTRANO_LV2_BUNDLE) + "/manifest.ttl");
  args.push_back(std::string(VELTRANO_LV2_BUNDLE) + "/veltrano.ttl");
  args.push_back(std::string(VELTRANO_LV2_BUNDLE) + "/veltrano-audio.ttl");
  const test::ProcessResult validated = test::RunProcess(args);
  std::istringstream lines(validated.out + validated.err);
  std::string line, block;
  int errors = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("error:", 0) == 0 || line.rfind("Found", 0) == 0) {
      if (!block.empty() && block.find("moddevices.com") == std::string::npos) ADD_FAILURE() << block;
      block = line.rfind("error:", 0) == 0 ? line : "";
      errors += line.rfind("error:", 0) == 0;
    } else if (!block.empty()) {
      block += "\n" + line;
    }
  }
  EXPECT_LT(errors, 10);
  const test::TempDir dir;
  const test::ProcessResult info = test::RunProcess({"lv2info", kUri}, "", {LinkBundle(dir)});
  EXPECT_NE(info.out.find("lv2_events_in"), std::string::npos) << info.out << info.err;
  EXPECT_NE(info.out.find("X11UI"), std::string::npos);
  // The audio plug-in, listed from the same bundle: stereo in and out, and its UI.
  const test::ProcessResult audio = test::RunProcess({"lv2info", kAudioUri}, "", {LinkBundle(dir)});
  EXPECT_NE(audio.out.find("Veltrano Audio"), std::string::npos) << audio.out << audio.err;
  EXPECT_NE(audio.out.find("lv2_audio_in_2"), std::string::npos);
  EXPECT_NE(audio.out.find("lv2_audio_out_2"), std::string::npos);
  EXPECT_NE(audio.out.find("X11UI"), std::string::npos);
}

struct Jalv {
  int pid = -1;
  std::string log;
  // jalv reads its commands from a pipe that says "monitors" each time `ask` appears.
  Jalv(const JackServer& server, const test::TempDir& dir, const std::string& program, std::vector<std::string> env,
       const std::string& client = "Veltrano", const std::string& uri = kUri) {
    log = dir.File(program + ".log");
    const std::string ask = dir.File("ask");
    const std::string script = "while :; do if [ -f '" + ask + "' ]; then rm -f '" + ask +
                               "'; echo monitors; fi; sleep 0.05; done | stdbuf -oL " + program + " -x -n " + client + " " + uri;
    env.push_back(server.Env());
    env.push_back(LinkBundle(dir));
    pid = test::Spawn({"sh", "-c", script}, env, log);
  }
  ~Jalv() {
    test::RunProcess({"pkill", "-P", std::to_string(pid)});
    test::Terminate(pid);
  }
  std::string Log() const { return test::ReadFile(log); }
};

// Waits until jalv's client has its ports on the server (a loaded machine may take a while).
bool JalvReady(const JackServer& server) {
  return test::WaitFor(
      [&] {
        const std::string ports = test::RunProcess({"jack_lsp"}, "", {server.Env()}).out;
        return ports.find("Veltrano:lv2_events_in") != std::string::npos &&
               ports.find("Veltrano:lv2_events_out") != std::string::npos;
      },
      20000);
}

TEST(Lv2InJalv, EveryEventComesOutAsItWentInAndTheMonitorsNameTheChord) {
  JackServer server;
  const test::TempDir dir;
  Jalv jalv(server, dir, "jalv", {});
  const std::string heard = dir.File("heard.txt");
  ASSERT_TRUE(JalvReady(server)) << jalv.Log();
  // Active-sensing probes until jalv's client runs (it registers its ports before it is
  // active) and the test has heard one, then one cycle of events at their frames: notes,
  // pedal, a SysEx, program change, bend, clock, a truncated note-on, an undefined system byte.
  Peer peer(server, dir, "peer",
            "port out\nlisten in \"" + heard + "\"\nwait Veltrano:lv2_events_in\nwait Veltrano:lv2_events_out\n"
            "connect peer:out|Veltrano:lv2_events_in\nconnect Veltrano:lv2_events_out|peer:in\n"
            "repeat 100 " + dir.File("go") + "\nbatch out 0 fe\ngo\nend\n"
            "batch out 0 90 40 64\nbatch out 9 90 43 64\nbatch out 17 90 48 64\nbatch out 30 b0 40 7f\n"
            "batch out 41 f0 7e 7f 06 01 f7\nbatch out 50 c0 05\nbatch out 61 e0 00 40\nbatch out 70 f8\n"
            "batch out 80 91 3c\nbatch out 90 f4\nbatch out 255 80 30 00\ngo\nhold\n");
  ASSERT_TRUE(test::WaitFor([&] { return test::ReadFile(heard).find("0 fe\n") != std::string::npos; }, 10000))
      << jalv.Log();
  ASSERT_TRUE(test::WaitFor([&] { return test::ReadFile(heard).find("0 fe\ncycle\n") != std::string::npos; }, 10000));
  test::WriteTextFile(dir.File("go"), "");  // the probes stop; the events follow them
  const std::string expected =
      "0 90 40 64\n9 90 43 64\n17 90 48 64\n30 b0 40 7f\n41 f0 7e 7f 06 01 f7\n50 c0 05\n61 e0 00 40\n70 f8\n"
      "80 91 3c\n90 f4\n255 80 30 00\ncycle\n";
  auto tail = [&] {
    const std::string all = test::ReadFile(heard);
    return all.size() >= expected.size() ? all.substr(all.size() - expected.size()) : all;
  };
  ASSERT_TRUE(test::WaitFor([&] { return tail() == expected; }, 10000)) << test::ReadFile(heard) << jalv.Log();
  // E G C is C/E: root C (0), bass E (4), Major, first inversion, three notes.
  test::WriteTextFile(dir.File("ask"), "");
  EXPECT_TRUE(test::WaitFor(
      [&] {
        const std::string log = jalv.Log();
        return log.find("root = 0.0") != std::string::npos && log.find("bass = 4.0") != std::string::npos &&
               log.find("inversion = 1.0") != std::string::npos && log.find("notes = 3.0") != std::string::npos;
      },
      10000))
      << jalv.Log();
}

// The audio plug-in of the same bundle on a JACK audio track: the peer's chord (C3 E4 G4
// C5 with harmonics) goes in on both channels, comes out sample for sample (recorded with
// the peer's own port in one file), and the monitors name it.
TEST(Lv2InJalv, TheAudioPluginPassesTheSoundAndNamesItsChord) {
  JackServer server;
  const test::TempDir dir;
  Jalv jalv(server, dir, "jalv", {}, "VeltranoAudio", kAudioUri);
  ASSERT_TRUE(test::WaitFor(
      [&] {
        const std::string ports = test::RunProcess({"jack_lsp"}, "", {server.Env()}).out;
        return ports.find("VeltranoAudio:lv2_audio_in_2") != std::string::npos &&
               ports.find("VeltranoAudio:lv2_audio_out_2") != std::string::npos;
      },
      20000))
      << jalv.Log();
  Peer peer(server, dir, "tone",
            "tone out 48 64 67 72\nwait VeltranoAudio:lv2_audio_in_2\nconnect tone:out|VeltranoAudio:lv2_audio_in_1\n"
            "connect tone:out|VeltranoAudio:lv2_audio_in_2\nhold\n");
  ASSERT_TRUE(test::WaitFor([&] { return server.Connections("VeltranoAudio:lv2_audio_in_2").size() == 1; }, 10000));
  test::WriteTextFile(dir.File("ask"), "");
  EXPECT_TRUE(test::WaitFor(
      [&] {
        const std::string log = jalv.Log();
        if (log.find("root = 0.0") == std::string::npos || log.find("bass = 0.0") == std::string::npos ||
            log.find("inversion = 0.0") == std::string::npos || log.find("notes = 4.0") == std::string::npos) {
          test::WriteTextFile(dir.File("ask"), "");  // the chord is struck again every two seconds
          return false;
        }
        return true;
      },
      15000))
      << jalv.Log();
  // One second of the peer's port and both outputs, side by side: out minus in is silence,
  // and the sound is there.
  const std::string recording = dir.File("recorded.wav");
  const test::ProcessResult recorded = test::RunProcess(
      {"jack_rec", "-f", recording, "-d", "1", "-b", "32", "tone:out", "VeltranoAudio:lv2_audio_out_1", "VeltranoAudio:lv2_audio_out_2"},
      "", {server.Env()});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.out << recorded.err;
  auto peak = [&](const std::string& remix) {
    const test::ProcessResult stat = test::RunProcess({"sox", recording, "-n", "remix", remix, "stat"});
    const size_t at = stat.err.find("Maximum amplitude:");
    return at == std::string::npos ? -1.0 : std::stod(stat.err.substr(at + 18));
  };
  EXPECT_GT(peak("1"), 0.1);
  EXPECT_EQ(peak("1,2v-1"), 0.0);
  EXPECT_EQ(peak("1,3v-1"), 0.0);
}

TEST(Lv2InJalv, TheUiShowsTheChord) {
  JackServer server;
  test::Desktop desktop(1280, 900);
  ASSERT_TRUE(desktop.Ready());
  const test::TempDir dir;
  Jalv jalv(server, dir, "jalv.gtk3", {"DISPLAY=" + desktop.display, "NO_AT_BRIDGE=1"});
  ASSERT_TRUE(JalvReady(server)) << jalv.Log();
  // The notes again every 300 ms until the test has seen them (jalv's client may not run
  // yet when its port shows).
  Peer peer(server, dir, "peer",
            "port out\nwait Veltrano:lv2_events_in\nconnect peer:out|Veltrano:lv2_events_in\nrepeat 300 " +
                dir.File("shown") + "\nbatch out 0 90 32 64\nbatch out 0 90 3b 64\nbatch out 0 90 3e 64\nbatch out 0 90 41 64\ngo\nend\nhold\n");
  std::string id;
  ASSERT_TRUE(test::WaitFor(
      [&] {
        std::istringstream found(desktop.X({"xdotool", "search", "--onlyvisible", "--name", "Veltrano view"}).out);
        found >> id;
        return !id.empty();
      },
      15000))
      << jalv.Log();
  const std::string shot = dir.File("jalv-ui.png");
  // The header bar is dark, the page light and the symbol's place inked once the view has
  // drawn the notes (D3 B3 D4 F4: Bdim/D).
  EXPECT_TRUE(test::WaitFor(
      [&] {
        desktop.X({"import", "-window", id, shot});
        test::Png png(shot);
        if (!png) return false;
        int ink = 0;
        for (int y = 116; y < 170; ++y)
          for (int x = 466; x < 700; ++x) ink += (png.At(x, y) & 0xFF) < 0x80;
        return (png.At(10, 10) & 0xFFFFFF) < 0x303030 && (png.At(460, 400) & 0xFF) > 0xF0 && ink > 200;
      },
      15000))
      << jalv.Log();
  test::WriteTextFile(dir.File("shown"), "");  // the peer stops repeating the notes
  // The plug-in's MIDI output reaches the UI too, and is no news to it.
  EXPECT_EQ(jalv.Log().find("atom not handled"), std::string::npos) << jalv.Log();
  if (const char* keep = std::getenv("VELTRANO_KEEP_SCREENSHOTS"))
    if (test::FileExists(shot))
      std::filesystem::copy_file(shot, std::string(keep) + "/jalv-ui.png", std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace veltrano
