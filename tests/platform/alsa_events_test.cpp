// The ALSA sequencer backend's decisions, fed with events shaped as the kernel sends them.
#include "platform/linux/alsa_events.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform::alsa {
namespace {

// Client 128 stands for this program. Its port 0 receives devices and announcements, and port 1 is
// the DAW port.
constexpr int kSelf = 128, kInput = 0, kDaw = 1;

SeqState State() {
  SeqState state;
  state.self = kSelf;
  state.dawPort = kDaw;
  // Two inputs are open, with their handles. 131:0 is listed but not open, which separates the
  // tests about delivery from those about rescanning.
  state.open = {{{20, 0}, 1001}, {{130, 0}, 1002}};
  state.listed = {{20, 0}, {130, 0}, {131, 0}};
  return state;
}

snd_seq_event_t Event(int type, SeqAddress source, SeqAddress dest) {
  // Zeroed first, so fields a test does not set hold 0 instead of stray memory. The data part is a
  // union, and the helpers below fill just the member that fits their event type.
  snd_seq_event_t ev{};
  ev.type = static_cast<snd_seq_event_type_t>(type);
  ev.source = {static_cast<unsigned char>(source.client), static_cast<unsigned char>(source.port)};
  ev.dest = {static_cast<unsigned char>(dest.client), static_cast<unsigned char>(dest.port)};
  return ev;
}

snd_seq_event_t Note(int type, SeqAddress source, SeqAddress dest, int channel, int note, int velocity) {
  snd_seq_event_t ev = Event(type, source, dest);
  ev.data.note.channel = static_cast<unsigned char>(channel);
  ev.data.note.note = static_cast<unsigned char>(note);
  ev.data.note.velocity = static_cast<unsigned char>(velocity);
  return ev;
}

snd_seq_event_t Control(SeqAddress source, SeqAddress dest, unsigned param, int value) {
  snd_seq_event_t ev = Event(SND_SEQ_EVENT_CONTROLLER, source, dest);
  ev.data.control.param = param;
  ev.data.control.value = value;
  return ev;
}

// An announcement from System:Announce (0:1) about a port.
snd_seq_event_t Announce(int type, SeqAddress port, SeqAddress dest = {kSelf, kInput}) {
  // The sender is the system's announce port, which DecideEvent requires; data.addr, not the
  // source, names the port concerned. For client events the tests read only its client number.
  snd_seq_event_t ev = Event(type, {SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE}, dest);
  ev.data.addr = {static_cast<unsigned char>(port.client), static_cast<unsigned char>(port.port)};
  return ev;
}

// A subscription notice: the kernel sends it from 0:1; the broadcast copy's dest is the
// subscriber's port, and data.connect names the subscription.
snd_seq_event_t Subscription(int type, SeqAddress sender, SeqAddress connectDest, SeqAddress dest) {
  snd_seq_event_t ev = Event(type, {SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE}, dest);
  ev.data.connect.sender = {static_cast<unsigned char>(sender.client), static_cast<unsigned char>(sender.port)};
  ev.data.connect.dest = {static_cast<unsigned char>(connectDest.client), static_cast<unsigned char>(connectDest.port)};
  return ev;
}

TEST(AlsaEvents, WhereMessagesGo) {
  const SeqState state = State();
  // The destination port picks the route and the source picks the handle. A note from 130:0 on
  // channel 2 becomes 0x92, 60, 100 and goes to handle 1002, yet the same source sent to the DAW
  // port is a DAW message and is not delivered to the device as well.
  const struct { const char* what; snd_seq_event_t ev; bool deliver, daw; MidiHandle handle; std::uint32_t message; } rows[] = {
      {"note from an open input", Note(SND_SEQ_EVENT_NOTEON, {130, 0}, {kSelf, kInput}, 2, 60, 100), true, false, 1002,
       0x92u | 60u << 8 | 100u << 16},
      {"note from an input not open", Note(SND_SEQ_EVENT_NOTEON, {131, 0}, {kSelf, kInput}, 0, 60, 100), false, false, 0, 0},
      {"note sent to the DAW port", Note(SND_SEQ_EVENT_NOTEON, {140, 3}, {kSelf, kDaw}, 5, 48, 90), false, true, 0,
       0x95u | 48u << 8 | 90u << 16},
      {"a DAW port input that is also open goes to the DAW port", Note(SND_SEQ_EVENT_NOTEOFF, {130, 0}, {kSelf, kDaw}, 0, 60, 0),
       false, true, 0, 0x80u | 60u << 8},
      {"sustain pedal", Control({20, 0}, {kSelf, kInput}, 64, 127), true, false, 1001, 0xB0u | 64u << 8 | 127u << 16},
      // Regression: a controller past 127 was masked into another one (192 became 64).
      {"controller 192 is dropped", Control({20, 0}, {kSelf, kInput}, 192, 127), false, false, 0, 0},
      {"stop", Event(SND_SEQ_EVENT_STOP, {20, 0}, {kSelf, kInput}), true, false, 1001, 0xFCu},
      {"clock is nothing", Event(SND_SEQ_EVENT_CLOCK, {20, 0}, {kSelf, kInput}), false, false, 0, 0},
  };
  for (const auto& r : rows) {
    const SeqAction a = DecideEvent(r.ev, state, nullptr);
    EXPECT_EQ(a.deliver, r.deliver) << r.what;
    EXPECT_EQ(a.daw, r.daw) << r.what;
    EXPECT_FALSE(a.rescan) << r.what;
    // Handle and message are compared only where they mean something; a dropped event leaves them
    // unspecified.
    if (r.deliver) EXPECT_EQ(a.handle, r.handle) << r.what;
    if (r.deliver || r.daw) EXPECT_EQ(a.message, r.message) << r.what;
  }
  SeqState noDaw = state;
  // -1 marks a DAW port that is not open, so an event to port 1 must no longer match it.
  noDaw.dawPort = -1;  // without the port, events to its number are no DAW messages
  EXPECT_FALSE(DecideEvent(Note(SND_SEQ_EVENT_NOTEON, {140, 3}, {kSelf, kDaw}, 0, 60, 1), noDaw, nullptr).daw);
}

TEST(AlsaEvents, WhenTheInputsAreCountedAgain) {
  const SeqState state = State();
  // An input needs both bits: readable, and open to subscription by others. The output-only port
  // below has the write pair instead.
  const SeqPortFacts keyboard{SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE};
  const SeqPortFacts outputOnly{SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, SND_SEQ_PORT_TYPE_MIDI_GENERIC};
  // It has the same read bits as the keyboard, so the extra capability bit or the type has to rule
  // it out.
  const SeqPortFacts endpoint{SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | (1u << 9), 1u << 7};
  // needsFacts says whether the caller must look up the port before deciding, and facts is what
  // that lookup found, null if it found nothing. An exit needs no lookup: the port is gone, and
  // the open and listed sets tell whether it mattered.
  const struct { const char* what; snd_seq_event_t ev; const SeqPortFacts* facts; bool needsFacts, rescan; } rows[] = {
      {"a keyboard's port appears", Announce(SND_SEQ_EVENT_PORT_START, {24, 0}), &keyboard, true, true},
      {"an output-only port appears", Announce(SND_SEQ_EVENT_PORT_START, {24, 1}), &outputOnly, true, false},
      {"a MIDI 2.0 endpoint port appears", Announce(SND_SEQ_EVENT_PORT_START, {24, 0}), &endpoint, true, false},
      {"a port that vanished before it could be read", Announce(SND_SEQ_EVENT_PORT_START, {24, 0}), nullptr, true, false},
      {"our own port appears", Announce(SND_SEQ_EVENT_PORT_START, {kSelf, 2}), nullptr, false, false},
      {"a client starts (aconnect -l, a probe)", Announce(SND_SEQ_EVENT_CLIENT_START, {150, 0}), nullptr, false, false},
      {"a client leaves", Announce(SND_SEQ_EVENT_CLIENT_EXIT, {130, 0}), nullptr, false, false},
      {"an open input's port goes", Announce(SND_SEQ_EVENT_PORT_EXIT, {130, 0}), nullptr, false, true},
      {"a listed port goes", Announce(SND_SEQ_EVENT_PORT_EXIT, {131, 0}), nullptr, false, true},
      {"a port we never listed goes", Announce(SND_SEQ_EVENT_PORT_EXIT, {150, 0}), nullptr, false, false},
      {"a listed port changes into a non-input", Announce(SND_SEQ_EVENT_PORT_CHANGE, {131, 0}), &outputOnly, true, true},
      {"a keyboard port is renamed", Announce(SND_SEQ_EVENT_PORT_CHANGE, {24, 0}), &keyboard, true, true},
      {"an unrelated port changes", Announce(SND_SEQ_EVENT_PORT_CHANGE, {150, 0}), &outputOnly, true, false},
  };
  for (const auto& r : rows) {
    SeqAddress port;
    // Asked before DecideEvent, as a caller would: the first call says whether facts are needed,
    // and the second uses them. A port that was listed needs a rescan even when its new facts rule
    // it out, because the list has to lose it.
    EXPECT_EQ(NeedsPortFacts(r.ev, state, port), r.needsFacts) << r.what;
    EXPECT_EQ(DecideEvent(r.ev, state, r.facts).rescan, r.rescan) << r.what;
  }
  // Announcements count only from System:Announce.
  snd_seq_event_t forged = Announce(SND_SEQ_EVENT_PORT_EXIT, {130, 0});
  // The same exit from the announce port does ask for a rescan, as the table shows, so the
  // sender's address alone makes the difference here.
  forged.source = {140, 0};
  EXPECT_FALSE(DecideEvent(forged, state, nullptr).rescan);
}

TEST(AlsaEvents, TheDawPortLetGo) {
  const SeqState state = State();
  // What counts is data.connect.dest, the port subscribed to, not where the notice was delivered.
  // Both copies of an unsubscription name 128:1 there and give the same answer; one that names
  // 128:0 or another program's port is ignored.
  const struct { const char* what; snd_seq_event_t ev; bool rescan, count; } rows[] = {
      // Regression: every event from 0:1 was taken as an announcement, so "released" never ran.
      {"the owner's copy of an unsubscription", Subscription(SND_SEQ_EVENT_PORT_UNSUBSCRIBED, {140, 0}, {kSelf, kDaw}, {kSelf, kDaw}),
       true, true},
      {"the broadcast copy (dest rewritten to our announce port)",
       Subscription(SND_SEQ_EVENT_PORT_UNSUBSCRIBED, {140, 0}, {kSelf, kDaw}, {kSelf, kInput}), true, true},
      {"a DAW subscribes", Subscription(SND_SEQ_EVENT_PORT_SUBSCRIBED, {140, 0}, {kSelf, kDaw}, {kSelf, kInput}), true, false},
      {"our own device subscription", Subscription(SND_SEQ_EVENT_PORT_SUBSCRIBED, {130, 0}, {kSelf, kInput}, {kSelf, kInput}),
       false, false},
      {"other programs' subscriptions", Subscription(SND_SEQ_EVENT_PORT_UNSUBSCRIBED, {140, 0}, {150, 0}, {kSelf, kInput}),
       false, false},
  };
  for (const auto& r : rows) {
    const SeqAction a = DecideEvent(r.ev, state, nullptr);
    EXPECT_EQ(a.rescan, r.rescan) << r.what;
    // Only an unsubscription asks for the senders to be counted, since that is when the last one
    // may have left; a new subscription just triggers a rescan.
    EXPECT_EQ(a.countDawSenders, r.count) << r.what;
    // These notices come from the system and carry no music, so they must not reach a note
    // handler, even when addressed to the DAW port.
    EXPECT_FALSE(a.deliver || a.daw) << r.what;
  }
}

// Found on the real sequencer: a sender that sets the DAW port as its destination and
// never subscribes left its notes sounding after it exited.
TEST(AlsaEvents, ADawSenderThatExitsEndsItsNotes) {
  SeqState state = State();
  const SeqAction played = DecideEvent(Note(SND_SEQ_EVENT_NOTEON, {140, 3}, {kSelf, kDaw}, 0, 60, 90), state, nullptr);
  EXPECT_TRUE(played.daw);
  // The client number alone is kept, without port 3, because an exit announces a client.
  EXPECT_EQ(played.dawSender, 140);
  EXPECT_EQ(DecideEvent(Announce(SND_SEQ_EVENT_CLIENT_EXIT, {140, 0}), state, nullptr).dawSenderExited, -1)
      << "a client that never played into the port";
  // DecideEvent only reports the sender and does not store it, so the caller has to add it to
  // dawSenders. Until then the exit of 140 gives -1, and afterwards it gives 140.
  state.dawSenders.insert(played.dawSender);
  EXPECT_EQ(DecideEvent(Announce(SND_SEQ_EVENT_CLIENT_EXIT, {140, 0}), state, nullptr).dawSenderExited, 140);
  // 141 never played into the port, so its exit ends nothing although another sender is recorded.
  EXPECT_EQ(DecideEvent(Announce(SND_SEQ_EVENT_CLIENT_EXIT, {141, 0}), state, nullptr).dawSenderExited, -1);
  snd_seq_event_t forged = Announce(SND_SEQ_EVENT_CLIENT_EXIT, {140, 0});
  forged.source = {150, 0};
  EXPECT_EQ(DecideEvent(forged, state, nullptr).dawSenderExited, -1) << "only System:Announce says who left";
}

TEST(AlsaEvents, AnOverrunEndsEverySourcesNotes) {
  SeqState state = State();
  std::vector<SeqDelivery> resets = OverrunDeliveries(state);
  // Two open inputs plus the DAW port make three; 131:0 is listed but not open and gets none.
  // After lost events a note off may be among them, so each source is sent Reset, 0xFF, rather
  // than left with notes that never end.
  ASSERT_EQ(resets.size(), 3u);
  EXPECT_EQ(resets[0].handle, 1001u);
  EXPECT_EQ(resets[1].handle, 1002u);
  EXPECT_TRUE(resets[2].daw);
  for (const SeqDelivery& d : resets) EXPECT_EQ(d.message, 0xFFu);
  // Without a DAW port only the two open inputs are reset.
  state.dawPort = -1;
  EXPECT_EQ(OverrunDeliveries(state).size(), 2u);
}

TEST(AlsaEvents, WhichPortsAreInputs) {
  const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  // Each rejected row differs from an accepted one in one respect where it can: the subscribe bit
  // missing, the no-export bit added, no type set, or an excluded client number. The last two rows
  // have the capabilities and type of a valid program output, so only the client number can reject
  // them.
  const struct { const char* what; int client; SeqPortFacts port; bool input; } rows[] = {
      {"a USB keyboard", 24, {readable | SND_SEQ_PORT_CAP_WRITE, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE}, true},
      {"a program's output", 140, {readable, SND_SEQ_PORT_TYPE_APPLICATION}, true},
      {"a synth's port", 140, {readable, SND_SEQ_PORT_TYPE_SYNTH}, true},
      {"the MIDI 2.0 endpoint port", 24, {readable | (1u << 9), 1u << 7}, false},
      {"an inactive group", 24, {readable | (1u << 8), SND_SEQ_PORT_TYPE_MIDI_GENERIC}, false},
      {"no MIDI type at all", 140, {readable, 0}, false},
      {"not exported", 140, {readable | SND_SEQ_PORT_CAP_NO_EXPORT, SND_SEQ_PORT_TYPE_APPLICATION}, false},
      {"not subscribable", 140, {SND_SEQ_PORT_CAP_READ, SND_SEQ_PORT_TYPE_APPLICATION}, false},
      {"the system timer", SND_SEQ_CLIENT_SYSTEM, {readable, SND_SEQ_PORT_TYPE_APPLICATION}, false},
      {"our own", kSelf, {readable, SND_SEQ_PORT_TYPE_APPLICATION}, false},
  };
  // The program's own client number is passed in so that its ports are not offered back to it as
  // inputs.
  for (const auto& r : rows) EXPECT_EQ(IsDevicePort(r.client, kSelf, r.port), r.input) << r.what;
}

TEST(AlsaEvents, TheFilterLetsInWhatTheDecisionsUse) {
  const std::vector<int>& types = AcceptedEventTypes();
  auto has = [&](int type) { return std::find(types.begin(), types.end(), type) != types.end(); };
  // A type missing from the filter would never reach DecideEvent, however well that handles it. So
  // a new event type there needs an entry in AcceptedEventTypes too, and one here.
  for (int type : {SND_SEQ_EVENT_NOTEON, SND_SEQ_EVENT_NOTEOFF, SND_SEQ_EVENT_CONTROLLER, SND_SEQ_EVENT_STOP,
                   SND_SEQ_EVENT_RESET, SND_SEQ_EVENT_PORT_START, SND_SEQ_EVENT_PORT_EXIT, SND_SEQ_EVENT_PORT_CHANGE,
                   SND_SEQ_EVENT_PORT_SUBSCRIBED, SND_SEQ_EVENT_PORT_UNSUBSCRIBED, SND_SEQ_EVENT_CLIENT_EXIT})
    EXPECT_TRUE(has(type)) << type;
  // DecideEvent does nothing with a clock or a client start, as the tables above show, so letting
  // them in would only wake the reader for nothing. Clock matters most: MIDI sends it 24 times per
  // quarter note.
  for (int type : {SND_SEQ_EVENT_CLOCK, SND_SEQ_EVENT_SENSING, SND_SEQ_EVENT_SYSEX, SND_SEQ_EVENT_CLIENT_START})
    EXPECT_FALSE(has(type)) << type;
}

}  // namespace
}  // namespace platform::alsa
