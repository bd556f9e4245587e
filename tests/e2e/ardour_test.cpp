// The LV2 and VST3 plug-ins in Ardour, through its headless Lua host under a JACK server of
// the test's own: a session with a MIDI track holding the plug-in, the MIDI peer playing
// every kind of message into the track and listening to what comes out, the session saved
// and loaded again. Ardour's configuration, caches and session live in the test's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/e2e/gui_session.h"
#include "tests/e2e/jack_server.h"

namespace veltrano {
namespace {

using test::JackServer;
using test::Peer;

// Creates the session (phase "create") or loads it (phase "reload"), tells the test it is
// ready, waits until the test has heard what it played, writes the plug-in's output
// parameters and saves. "Harmony only" (the sixth parameter) is switched on when created.
// What both session scripts begin with: the test's folder and plug-in type, file helpers
// (a file is written whole, then renamed: the test never reads half of it), the engine
// on the test's JACK server, and the id of a plug-in by name.
constexpr const char* kLuaCommon = R"(
local dir = os.getenv("VELTRANO_DIR")
local kind = tonumber(os.getenv("VELTRANO_PLUGIN_TYPE"))
local function exists(path) local f = io.open(path, "r"); if f then f:close(); return true end return false end
local function write(path, text) local f = io.open(path .. ".part", "w"); f:write(text); f:close(); os.rename(path .. ".part", path) end
local function plugin_id(name)
  for p in ARDOUR.LuaAPI.list_plugins():iter() do
    if p.name == name and p.type == kind then return p.unique_id end
  end
  assert(false, "the plug-in is not listed")
end
AudioEngine:set_backend("JACK", "ardour", "")
assert(AudioEngine:start(false) == 0, "the engine did not start")
)";

constexpr const char* kSessionScript = R"(
local proc
if os.getenv("VELTRANO_PHASE") == "create" then
  assert(create_session(dir .. "/session", "session", 48000), "no session")
  local id = plugin_id("Veltrano")
  local track = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), false, ARDOUR.PluginInfo(), nil, nil, 1, "T",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, true):front()
  proc = ARDOUR.LuaAPI.new_plugin(Session, id, kind, "")
  assert(not proc:isnil(), "the plug-in did not load")
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "the plug-in was not added")
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  assert(ARDOUR.LuaAPI.set_processor_param(proc, 5, 1), "Harmony only was not set")
else
  assert(load_session(dir .. "/session", "session"), "the session did not load")
  proc = Session:route_by_name("T"):nth_plugin(0)
  assert(not proc:isnil(), "the plug-in is not on the track")
  write(dir .. "/reloaded", "harmony_only=" .. tostring(ARDOUR.LuaAPI.get_processor_param(proc, 5, true)) .. "\n")
end
write(dir .. "/ready", "")
for i = 1, 1200 do
  if exists(dir .. "/done") then break end
  ARDOUR.LuaAPI.usleep(50000)
end
local outputs = ""
for i = 0, 4 do outputs = outputs .. i .. "=" .. tostring(ARDOUR.LuaAPI.get_processor_param(proc, i, true)) .. " " end
write(dir .. "/outputs", outputs .. "\n")
Session:save_state("", false, false, false, false, false)
close_session()
)";

// What the peer plays, at these frames of one cycle: notes, controller 1 at the values that
// truncation used to lower, another channel's controller, channel and poly pressure, pitch
// bend at its bottom, middle and top, a program change, a SysEx, and the chord E G C held.
const std::vector<std::string> kSweep = {
    "0 90 3c 64",   "12 b0 01 00",  "24 b0 01 01",  "36 b0 01 3f",  "48 b0 01 40",  "60 b0 01 41",
    "72 b0 01 64",  "84 b0 01 7e",  "96 b0 01 7f",  "108 b3 07 41", "120 d0 40",    "132 a0 3c 50",
    "144 e0 00 00", "156 e0 00 40", "168 e0 7f 7f", "180 c0 05",    "192 f0 7d 01 02 03 f7",
    "204 80 3c 00", "210 90 40 64", "220 90 43 64", "230 90 48 64"};

std::string Bytes(const std::string& line) { return line.substr(line.find(' ') + 1); }

struct Format {
  const char* name;
  int type;  // Ardour's plug-in type: 2 LV2, 7 VST3
  // What Ardour 7.3 itself drops from any VST3 plug-in's MIDI: channel pressure and program
  // change coming out (it writes them with the status nibbles swapped), and program change
  // going in (it keeps that for plug-ins with presets).
  std::vector<std::string> hostDrops;
};

void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

struct ArdourHome : ::testing::TestWithParam<Format> {
  // A host that falls behind while it loads a session on a busy machine is waited for, not
  // dropped by the server (dropped, it processes nothing more).
  JackServer server{2000};
  test::TempDir dir;
  std::vector<std::string> env;

  void SetUp() override {
    const std::string home = dir.File("home");
    env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache",
           "XDG_DATA_HOME=" + home + "/.local/share", "VELTRANO_DIR=" + dir.path,
           "VELTRANO_PLUGIN_TYPE=" + std::to_string(GetParam().type), server.Env()};
    if (GetParam().type == 2) {
      std::filesystem::create_directories(home + "/.lv2");
      std::filesystem::create_directory_symlink(VELTRANO_LV2_BUNDLE, home + "/.lv2/veltrano.lv2");
      return;
    }
    // Ardour lists a VST3 only from its scanner's cache, and takes the cache only when it is
    // newer than the module: a copy whose module is an hour old, scanned by its full path.
    std::filesystem::create_directories(home + "/.vst3");
    for (const std::string source : {VELTRANO_VST3_PLUGIN, VELTRANO_VST3_AUDIO_PLUGIN}) {
      const std::string bundle = home + "/.vst3/" + std::filesystem::path(source).filename().string();
      std::filesystem::copy(source, bundle, std::filesystem::copy_options::recursive);
      for (const auto& entry : std::filesystem::recursive_directory_iterator(bundle))
        std::filesystem::last_write_time(entry.path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
      std::vector<std::string> scanEnv = env;
      scanEnv.push_back("LD_LIBRARY_PATH=/usr/lib/ardour7");
      const test::ProcessResult scan = test::RunProcess({"/usr/lib/ardour7/ardour-vst3-scanner", "-q", bundle}, "", scanEnv);
      ASSERT_EQ(scan.exitCode, 0) << scan.out << scan.err;
    }
  }

  // Starts the Lua host on `script` for `phase`; false when it ended (`code`: its exit
  // code) or did not say it was ready in time.
  bool StartHost(const std::string& script, const std::string& phase, int& pid, std::string& logPath, int& code) {
    std::filesystem::remove(dir.File("ready"));
    std::filesystem::remove(dir.File("done"));
    test::WriteTextFile(dir.File("session.lua"), std::string(kLuaCommon) + script);
    std::vector<std::string> runEnv = env;
    runEnv.push_back("VELTRANO_PHASE=" + phase);
    logPath = dir.File("ardour-" + phase + ".log");
    pid = test::Spawn({"ardour7-lua", dir.File("session.lua")}, runEnv, logPath);
    code = -1;
    return test::WaitFor(
               [&] {
                 if (test::FileExists(dir.File("ready"))) return true;
                 code = test::WaitExit(pid, 0);
                 return code != -1;
               },
               90000) &&
           test::FileExists(dir.File("ready"));
  }
  // Tells the host it is done and waits for it to save and end (unless it has ended:
  // `code` not -1); its exit code.
  int EndHost(int pid, int code) {
    test::WriteTextFile(dir.File("done"), "");
    if (code == -1) code = test::WaitExit(pid, 60000);
    if (code == -1) test::Terminate(pid);
    return code;
  }
};

struct PluginInArdour : ArdourHome {
  // One run of the Lua host; what the peer heard come out of the track, a line each.
  std::vector<std::string> Run(const std::string& phase, std::string& log) {
    int pid = -1, code = -1;
    std::string logPath;
    const bool ready = StartHost(kSessionScript, phase, pid, logPath, code);
    std::vector<std::string> heard;
    if (ready) {
      // Note-offs of an unused note until the test has heard one (the track's ports may
      // not pass anything in the first cycles), then the sweep in one cycle.
      const std::string heardPath = dir.File("heard-" + phase);
      std::string script = "port out\nlisten in \"" + heardPath +
                           "\"\nwait ardour:T/midi_in 1\nwait ardour:T/midi_out 1\n"
                           "connect peer:out|ardour:T/midi_in 1\nconnect ardour:T/midi_out 1|peer:in\n"
                           "repeat 100 " + dir.File("go-" + phase) + "\nbatch out 0 80 7f 00\ngo\nend\n";
      for (const std::string& line : kSweep) script += "batch out " + line + "\n";
      script += "go\nhold\n";
      Peer peer(server, dir, "peer", script);
      const bool probed = test::WaitFor([&] { return test::ReadFile(heardPath).find("80 7f 00\n") != std::string::npos; }, 30000);
      test::WriteTextFile(dir.File("go-" + phase), "");
      // Until the held chord's last note is out (or the time is up).
      if (probed) test::WaitFor([&] { return test::ReadFile(heardPath).find("90 48 64\n") != std::string::npos; }, 20000);
      std::istringstream lines(test::ReadFile(heardPath));
      for (std::string line; std::getline(lines, line);)
        if (line != "cycle" && Bytes(line) != "80 7f 00") heard.push_back(line);
      // Done while the peer is still there: with its client gone the host takes seconds to close.
      code = EndHost(pid, code);
    } else {
      code = EndHost(pid, code);
    }
    log = test::ReadFile(logPath);
    EXPECT_TRUE(ready) << log;
    EXPECT_EQ(code, 0) << log;
    return heard;
  }

  // Every message of the sweep that the host passes, as the peer heard it.
  void ExpectTheSweep(const std::vector<std::string>& heard, const std::string& log) {
    std::vector<std::string> expected;
    for (const std::string& line : kSweep)
      if (std::find(GetParam().hostDrops.begin(), GetParam().hostDrops.end(), Bytes(line)) == GetParam().hostDrops.end())
        expected.push_back(line);
    if (GetParam().type == 2) {
      EXPECT_EQ(heard, expected) << log;  // each at its frame
      return;
    }
    // Ardour hands a VST3 its SysEx at the cycle's start: the bytes, in any order.
    std::vector<std::string> heardBytes, expectedBytes;
    for (const std::string& line : heard) heardBytes.push_back(Bytes(line));
    for (const std::string& line : expected) expectedBytes.push_back(Bytes(line));
    std::sort(heardBytes.begin(), heardBytes.end());
    std::sort(expectedBytes.begin(), expectedBytes.end());
    EXPECT_EQ(heardBytes, expectedBytes) << log;
  }
};

TEST_P(PluginInArdour, MidiPassesUnchangedAndTheSessionKeepsItsState) {
  std::string log;
  ExpectTheSweep(Run("create", log), log);
  // E G C held: C/E, root C, bass E, first inversion, three notes.
  auto namesCOverE = [&] {
    const std::string outputs = test::ReadFile(dir.File("outputs"));
    return outputs.rfind("0=0.0 1=4.0 ", 0) == 0 && outputs.find(" 3=1.0 4=3.0 ") != std::string::npos;
  };
  EXPECT_TRUE(namesCOverE()) << test::ReadFile(dir.File("outputs")) << log;
  const std::string session = test::ReadFile(dir.File("session/session.ardour"));
  ASSERT_FALSE(session.empty()) << log;
  // The session keeps the plug-in's own parameters, not thousands of MIDI ones.
  const size_t begin = session.find(GetParam().type == 2 ? "type=\"lv2\"" : "type=\"vst3\"");
  ASSERT_NE(begin, std::string::npos) << session;
  const std::string plugin = session.substr(begin, session.find("</Processor>", begin) - begin);
  size_t entries = 0;
  for (const char* entry : {"<AutomationList ", "<Port "})
    for (size_t at = plugin.find(entry); at != std::string::npos; at = plugin.find(entry, at + 1)) ++entries;
  EXPECT_LE(entries, 12u) << plugin;
  EXPECT_LT(session.size(), 100000u);
  std::cout << GetParam().name << " session: " << session.size() << " bytes\n";

  ExpectTheSweep(Run("reload", log), log);
  EXPECT_EQ(test::ReadFile(dir.File("reloaded")), "harmony_only=1.0\n") << log;
  EXPECT_TRUE(namesCOverE()) << test::ReadFile(dir.File("outputs")) << log;
  EXPECT_EQ(log.find("Ignored automation data"), std::string::npos) << log;
  EXPECT_EQ(log.find("Invalid"), std::string::npos) << log;
}

// The audio plug-in on a stereo audio track: the peer's chord (C3 E4 G4 C5) played into
// the track's inputs is named in the plug-in's output parameters and comes out of the
// track; the input gain set when the session was made is there when it is loaded again.
constexpr const char* kAudioSessionScript = R"(
local proc
if os.getenv("VELTRANO_PHASE") == "create" then
  assert(create_session(dir .. "/session", "session", 48000), "no session")
  local id = plugin_id("Veltrano Audio")
  local track = Session:new_audio_track(2, 2, nil, 1, "A", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, false, false):front()
  proc = ARDOUR.LuaAPI.new_plugin(Session, id, kind, "")
  assert(not proc:isnil(), "the plug-in did not load")
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "the plug-in was not added")
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  assert(ARDOUR.LuaAPI.set_processor_param(proc, 7, 6), "the input gain was not set")
else
  assert(load_session(dir .. "/session", "session"), "the session did not load")
  proc = Session:route_by_name("A"):nth_plugin(0)
  assert(not proc:isnil(), "the plug-in is not on the track")
end
write(dir .. "/ready", "")
for i = 1, 1200 do
  if exists(dir .. "/done") then break end
  local outputs = ""
  for p = 0, 9 do outputs = outputs .. p .. "=" .. tostring(ARDOUR.LuaAPI.get_processor_param(proc, p, true)) .. " " end
  write(dir .. "/outputs", outputs .. "\n")
  ARDOUR.LuaAPI.usleep(50000)
end
Session:save_state("", false, false, false, false, false)
close_session()
)";

struct AudioPluginInArdour : ArdourHome {
  // One run: the peer's tone into the track, its output metered; true once the outputs
  // named C major (root C, bass C, root position, four notes) while the track sounded.
  bool Run(const std::string& phase, std::string& outputs, std::string& log) {
    int pid = -1, code = -1;
    std::string logPath;
    const bool ready = StartHost(kAudioSessionScript, phase, pid, logPath, code);
    bool named = false;
    double loudest = 0;
    if (ready) {
      const std::string meter = dir.File("meter-" + phase);
      Peer peer(server, dir, "tone",
                "tone out 48 64 67 72\nmeter in " + meter +
                    "\nwait ardour:A/audio_in 2\nwait ardour:A/audio_out 1\nconnect tone:out|ardour:A/audio_in 1\n"
                    "connect tone:out|ardour:A/audio_in 2\nconnect ardour:A/audio_out 1|tone:in\nhold\n");
      named = test::WaitFor(
          [&] {
            std::istringstream lines(test::ReadFile(meter));
            for (std::string line; std::getline(lines, line);) loudest = std::max(loudest, std::atof(line.c_str()));
            outputs = test::ReadFile(dir.File("outputs"));
            return loudest > 0.1 && outputs.rfind("0=0.0 1=0.0 ", 0) == 0 &&
                   outputs.find(" 3=0.0 4=4.0 ") != std::string::npos;
          },
          30000);
      outputs = test::ReadFile(dir.File("outputs"));
      EXPECT_GT(loudest, 0.1) << "the track's output is silent";
      code = EndHost(pid, code);  // while the peer is still there
    } else {
      code = EndHost(pid, code);
    }
    log = test::ReadFile(logPath);
    EXPECT_TRUE(ready) << log;
    EXPECT_EQ(code, 0) << log;
    return named;
  }
};

TEST_P(AudioPluginInArdour, NamesTheChordOfTheTrackAndTheSessionKeepsItsSettings) {
  std::string outputs, log;
  EXPECT_TRUE(Run("create", outputs, log)) << outputs << log;
  EXPECT_NE(outputs.find(" 7=6.0 "), std::string::npos) << outputs;
  EXPECT_TRUE(Run("reload", outputs, log)) << outputs << log;
  EXPECT_NE(outputs.find(" 7=6.0 "), std::string::npos) << outputs;  // the gain, kept
  EXPECT_EQ(log.find("Invalid"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioPluginInArdour, ::testing::Values(Format{"LV2", 2, {}}, Format{"VST3", 7, {}}),
                         [](const ::testing::TestParamInfo<Format>& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(Formats, PluginInArdour,
                         ::testing::Values(Format{"LV2", 2, {}}, Format{"VST3", 7, {"d0 40", "c0 05"}}),
                         [](const ::testing::TestParamInfo<Format>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace veltrano
