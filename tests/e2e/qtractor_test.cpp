// The LV2 and CLAP plug-ins in Qtractor, which needs the ALSA sequencer (run it inside the
// VM of tools/alsa-vm.sh), under a JACK server of the test's own. A MIDI track holds the
// plug-in and, after it, Qtractor's MIDI aux send, which sends what the plug-in gives out to
// a bus of its own; the sequencer peer plays every kind of message into the track and
// listens on that bus. Qtractor changes some of what passes by itself (the track's channel,
// no SysEx through a track), so the same track without the plug-in is the measure. Qtractor
// saves on SIGUSR1: the session is saved, its plug-in settings changed, loaded again and
// saved again, and what the plug-in kept is read from the second save.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "tests/e2e/gui_session.h"
#include "tests/e2e/jack_server.h"

namespace veltrano {
namespace {

using test::JackServer;

// Notes, controller 1 at the values that truncation lowers elsewhere, another channel's
// controller, channel and poly pressure, pitch bend at its bottom, middle and top, a program
// change, a SysEx, and the chord E G C held.
const std::vector<std::string> kSweep = {"90 3c 64", "b0 01 00", "b0 01 01", "b0 01 3f", "b0 01 40", "b0 01 41",
                                         "b0 01 64", "b0 01 7e", "b0 01 7f", "b3 0b 41", "d0 40",    "a0 3c 50",
                                         "e0 00 00", "e0 00 40", "e0 7f 7f", "c0 05",    "f0 7d 01 02 03 f7",
                                         "80 3c 00", "90 40 64", "90 43 64", "90 48 64"};
constexpr const char* kFirst = "80 7f 00";  // played until heard: the track passes MIDI
constexpr const char* kLast = "80 7e 00";   // played after the sweep until heard

// What Qtractor sends by itself, now and then: the track's volume and pan, and the master
// volume and balance as universal SysEx. It passes no SysEx from a track's input (it hands
// the plug-ins an empty event in its place).
bool QtractorsOwn(const std::string& message) {
  return message == "b0 07 7f" || message == "b0 0a 40" || message.rfind("f0", 0) == 0;
}

// Qtractor keeps a plug-in's state as base64 of its own compression (a 4-byte length, then
// zlib): these turn it into the plug-in's bytes and back.
constexpr const char* kStateCodec = R"(
import base64, struct, sys, zlib
if sys.argv[1] == "decode":
    data = base64.b64decode("".join(sys.stdin.read().split()))
    sys.stdout.buffer.write(zlib.decompress(data[4:]))
else:
    data = sys.stdin.buffer.read()
    sys.stdout.write(base64.b64encode(struct.pack(">I", len(data)) + zlib.compress(data)).decode())
)";

std::string Codec(const std::string& direction, const std::string& input) {
  const test::ProcessResult result = test::RunProcess({"python3", "-c", kStateCodec, direction}, input);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

struct Format {
  const char* name;
  std::string plugin;     // the <plugin> element's opening and what names the plug-in
  std::string stateKey;   // the config entry that holds the plug-in's state
  int harmonyOnlyIndex;   // Qtractor's index of "Harmony only"
};

Format Lv2() {
  return {"LV2", "<plugin type=\"LV2\"><filename>urn:veltrano:chord-view</filename>", "urn:qtractor:state#key", 7};
}
Format Clap() {
  return {"CLAP", std::string("<plugin type=\"CLAP\"><filename>") + VELTRANO_CLAP_PLUGIN + "</filename>", "state", 5};
}

std::string Session(const std::string& folder, const std::string& plugin) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session name="test" version="0.9.31">
 <properties><directory>)" + folder + R"(</directory><sample-rate>48000</sample-rate><tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat><beats-per-bar>4</beats-per-bar></properties>
 <devices><midi-engine>
  <midi-bus name="Master" mode="duplex"/>
  <midi-bus name="Chords" mode="output"/>
 </midi-engine></devices>
 <tracks><track name="T" type="midi">
  <properties><input-bus>Master</input-bus><output-bus>Master</output-bus><midi-omni>1</midi-omni>
   <midi-channel>0</midi-channel></properties>
  <state><mute>0</mute><solo>0</solo><record>0</record><monitor>1</monitor><gain>1</gain><panning>0</panning></state>
  <plugins>)" + plugin + R"(
   <plugin type="AuxSend"><index>0</index><label>MidiAuxSend</label><activated>1</activated>
    <configs><config key="midiBusName">Chords</config></configs></plugin>
  </plugins>
 </track></tracks>
</session>
)";
}

// A message's kind (its status byte, with the controller or note for controllers and poly
// pressure) and the rest of its bytes.
std::pair<std::string, std::string> KindAndValue(const std::string& bytes) {
  const bool keyed = bytes[0] == 'a' || bytes[0] == 'b';
  const size_t split = keyed ? 5 : 2;
  return {bytes.substr(0, split), bytes.size() > split ? bytes.substr(split + 1) : ""};
}

// What passed, by kind, each kind's values in the order they came: Qtractor's order of
// messages of different kinds in one cycle is its own.
std::map<std::string, std::vector<std::string>> ByKind(const std::vector<std::string>& messages) {
  std::map<std::string, std::vector<std::string>> kinds;
  for (const std::string& message : messages) {
    const auto [kind, value] = KindAndValue(message);
    kinds[kind].push_back(value);
  }
  return kinds;
}

struct Qtractor : ::testing::Test {
  JackServer server;
  test::TempDir dir;

  // Qtractor on `session` until the sweep has passed, then (with `save`) saved; what the
  // aux send's bus gave out between the two probes.
  std::vector<std::string> Play(const std::string& session, bool save, std::string& log) {
    const std::string home = dir.File("home");
    std::filesystem::create_directories(home);
    const std::string heard = session + ".heard";
    const std::string logPath = session + ".log";
    std::filesystem::remove(heard);
    const int pid = test::Spawn({"qtractor", session},
                                {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "QT_QPA_PLATFORM=offscreen",
                                 "LV2_PATH=" + std::filesystem::path(VELTRANO_LV2_BUNDLE).parent_path().string(),
                                 server.Env()},
                                logPath);
    std::string script = "port out read\nlisten in \"" + heard +
                         "\"\nwait Qtractor Master\nwait Qtractor Chords\nsubscribe out Qtractor Master\n"
                         "from in Qtractor Chords\nping out \"" + heard + "\" " + kFirst + "\n";
    for (const std::string& message : kSweep) script += "send out " + message + "\n";
    script += std::string("sleep 300\nping out \"") + heard + "\" " + kLast + "\nhold\n";
    test::ScriptPeer peer(VELTRANO_SEQ_PEER, dir, "peer", script);
    const bool passed = test::WaitFor([&] { return test::ReadFile(heard).find(kLast) != std::string::npos; }, 60000);
    if (passed && save) {
      kill(pid, SIGUSR1);
      // Saved when the file is Qtractor's own, whole.
      EXPECT_TRUE(test::WaitFor(
          [&] {
            const std::string text = test::ReadFile(session);
            return text.find("version=\"Qtractor ") != std::string::npos && text.find("</session>") != std::string::npos;
          },
          20000));
    }
    test::Terminate(pid);
    log = test::ReadFile(logPath) + test::ReadFile(dir.File("peer.log")) + "heard:\n" + test::ReadFile(heard);
    EXPECT_TRUE(passed) << log << test::ReadFile(heard);
    std::vector<std::string> messages;
    bool begun = false;
    std::istringstream lines(test::ReadFile(heard));
    for (std::string line; std::getline(lines, line);) {
      if (line == kFirst) begun = true;
      else if (line == kLast) break;
      else if (begun && !QtractorsOwn(line)) messages.push_back(line);
    }
    return messages;
  }

  // The config entry `key` of the saved session's first plug-in, decoded.
  static std::string State(const std::string& session, const std::string& key, std::string* encoded = nullptr) {
    const std::regex entry("<config [^>]*key=\"" + key + "\"[^>]*>([^<]*)</config>");
    std::smatch match;
    if (!std::regex_search(session, match, entry)) return "";
    if (encoded != nullptr) *encoded = match[1];
    return Codec("decode", match[1]);
  }
};

TEST_F(Qtractor, ThePlugInsPassEveryMessageTheTrackPassesAndKeepTheirSettings) {
  // The measure: the track with the aux send alone.
  std::string log;
  const std::string plain = dir.File("plain.qtr");
  test::WriteTextFile(plain, Session(dir.path, ""));
  const std::vector<std::string> measure = Play(plain, false, log);
  ASSERT_EQ(measure.size(), kSweep.size() - 1) << log;  // all but the SysEx
  const auto expected = ByKind(measure);

  for (const Format& format : {Lv2(), Clap()}) {
    SCOPED_TRACE(format.name);
    const std::string session = dir.File(std::string(format.name) + ".qtr");
    test::WriteTextFile(session, Session(dir.path, format.plugin + "<index>0</index><label>Veltrano</label>"
                                                     "<activated>1</activated><params><param name=\"Harmony only\" index=\"" +
                                                     std::to_string(format.harmonyOnlyIndex) + "\">1</param></params></plugin>"));
    EXPECT_EQ(ByKind(Play(session, true, log)), expected) << log;
    std::string saved = test::ReadFile(session);
    std::string encoded;
    std::string state = State(saved, format.stateKey, &encoded);
    ASSERT_NE(state.find("en"), std::string::npos) << saved;

    // The settings changed in the saved session, one of them to a value the plug-in
    // refuses (middle C is C3 or C4): loaded, played and saved again, the state the plug-in
    // gives back keeps the two it took and its default for the third.
    auto replace = [&](const std::string& from, const std::string& to) {
      const size_t at = state.find(from);
      ASSERT_NE(at, std::string::npos) << from << " in " << state;
      state.replace(at, from.size(), to);
    };
    if (std::string(format.name) == "LV2") {
      replace("#language> \"en\"", "#language> \"zh\"");
      replace("#key> \"\"", "#key> \"F\"");
      replace("#middle-c> \"C3\"", "#middle-c> \"C9\"");
    } else {
      replace(std::string("language\0en\0", 12), std::string("language\0zh\0", 12));
      replace(std::string("key\0\0", 5), std::string("key\0F\0", 6));
      replace(std::string("middle-c\0C3\0", 12), std::string("middle-c\0C9\0", 12));
      // Qtractor 0.9.31 does not pass a CLAP plug-in the values of its session's <params>.
      replace(std::string("harmony_only\0" "0\0", 15), std::string("harmony_only\0" "1\0", 15));
    }
    saved.replace(saved.find(encoded), encoded.size(), Codec("encode", state));
    test::WriteTextFile(session, saved);

    EXPECT_EQ(ByKind(Play(session, true, log)), expected) << log;
    saved = test::ReadFile(session);
    state = State(saved, format.stateKey);
    if (std::string(format.name) == "LV2") {
      EXPECT_NE(state.find("#language> \"zh\""), std::string::npos) << state;
      EXPECT_NE(state.find("#key> \"F\""), std::string::npos) << state;
      EXPECT_NE(state.find("#middle-c> \"C3\""), std::string::npos) << state;
    } else {
      EXPECT_NE(state.find(std::string("language\0zh\0", 12)), std::string::npos) << state;
      EXPECT_NE(state.find(std::string("key\0F\0", 6)), std::string::npos) << state;
      EXPECT_NE(state.find(std::string("middle-c\0C3\0", 12)), std::string::npos) << state;
    }
    EXPECT_TRUE(std::regex_search(saved, std::regex("<param [^>]*name=\"Harmony only\"[^>]*>1</param>"))) << saved;
  }
}

}  // namespace
}  // namespace veltrano
