// Sound inputs in the real window: a PulseAudio server of the test's own with a null sink,
// whose monitor is the input a user chooses ("Audio: Monitor of ..."); paplay plays a
// chord into the sink, the program names it from the sound, and the notes end when the
// server goes away. All Devices never opens a sound input.
#include <gtest/gtest.h>

#include <set>

#include "tests/e2e/gui_session.h"
#include "tests/support/process.h"

namespace veltrano {
namespace {

using test::Desktop;
using test::ProcessResult;
using test::RunningApp;

struct PulseServer {
  test::TempDir dir;
  int pid = -1;
  std::string runtime;
  PulseServer() {
    runtime = dir.File("run");
    test::MakeDirectory(runtime);
    pid = test::Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no",
                       "--log-target=stderr", "-L", "module-native-protocol-unix", "-L",
                       "module-null-sink sink_name=chords sink_properties=device.description=Chords"},
                      Env(), dir.File("pulse.log"));
    test::WaitFor([&] { return test::RunProcess({"pactl", "info"}, "", Env()).exitCode == 0; }, 5000);
  }
  ~PulseServer() { Stop(); }
  void Stop() {
    if (pid > 0) test::Terminate(pid);
    pid = -1;
  }
  std::vector<std::string> Env() const {
    return {"XDG_RUNTIME_DIR=" + runtime, "HOME=" + dir.path, "PULSE_SERVER=unix:" + runtime + "/pulse/native"};
  }
  bool Ready() const { return test::RunProcess({"pactl", "info"}, "", Env()).exitCode == 0; }
};

struct AudioInput : ::testing::Test {
  Desktop desktop;
  PulseServer pulse;
  test::TempDir dir;
  std::string chord;
  void SetUp() override {
    ASSERT_TRUE(desktop.Ready());
    ASSERT_TRUE(pulse.Ready()) << test::ReadFile(pulse.dir.File("pulse.log"));
    // A C major chord, plucked: C3 in the bass, E4, G4 and C5 above.
    chord = dir.File("c.wav");
    ASSERT_EQ(test::RunProcess({"sox", "-n", "-r", "48000", "-b", "16", chord, "synth", "4", "pluck", "C3", "pluck", "E4",
                                "pluck", "G4", "pluck", "C5", "remix", "-", "norm", "-3"}).exitCode, 0);
  }
  std::vector<std::string> AppEnv() const {
    std::vector<std::string> env = pulse.Env();
    env.push_back("VELTRANO_MIDI=none");
    return env;
  }
};

TEST_F(AudioInput, AChordPlayedIntoAMonitorIsNamedAndEndsWithTheServer) {
  RunningApp app(desktop, AppEnv());
  ASSERT_TRUE(app.started) << app.Output();
  // All Devices (the default) opens no sound input: nothing records from the server.
  test::Settle(300, "an input All Devices had opened would be recording by now");
  EXPECT_EQ(test::RunProcess({"pactl", "list", "short", "source-outputs"}, "", pulse.Env()).out, "");
  // The device menu lists the monitor after All Devices; choosing it opens it.
  app.Click(400, 40);
  ASSERT_TRUE(app.WaitPopupMenu());
  app.Key("Down Down Return");
  ASSERT_TRUE(app.WaitTrace("MIDI input chosen: Audio: Monitor of Chords\n")) << app.Trace();
  ASSERT_TRUE(test::WaitFor([&] { return !test::RunProcess({"pactl", "list", "short", "source-outputs"}, "", pulse.Env()).out.empty(); },
                            5000));
  std::vector<std::string> env = pulse.Env();
  const int player = test::Spawn({"paplay", "--device=chords", chord}, env, dir.File("paplay.log"));
  EXPECT_TRUE(test::WaitFor([&] { return app.LastPitchClasses() == std::set<int>{0, 4, 7}; }, 8000))
      << app.LastNotes() << "\n" << app.RenderLog().substr(app.RenderLog().size() > 2000 ? app.RenderLog().size() - 2000 : 0);
  test::WaitExit(player, 15000);
  // Silence again: the notes end.
  EXPECT_TRUE(app.WaitNotes("notes=0", 8000)) << app.LastNotes();
  // Playing again, then the server goes away while the chord sounds: its notes end.
  const int again = test::Spawn({"paplay", "--device=chords", chord}, env, dir.File("paplay2.log"));
  ASSERT_TRUE(test::WaitFor([&] { return app.LastPitchClasses() == std::set<int>{0, 4, 7}; }, 8000)) << app.LastNotes();
  pulse.Stop();
  EXPECT_TRUE(app.WaitNotes("notes=0", 8000)) << app.LastNotes();
  test::Terminate(again);
}

}  // namespace
}  // namespace veltrano
