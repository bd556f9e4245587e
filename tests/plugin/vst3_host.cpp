#include "tests/plugin/vst3_host.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

#include "travesty/audio_processor.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/events.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/view.h"

namespace veltrano::test {
namespace {

// Host objects handed to the plug-in: each starts with its table's address, as the
// interface wants; reference counts are not needed (they live as long as the call).
v3_result V3_API NoInterface(void*, const v3_tuid, void** object) {
  *object = nullptr;
  return static_cast<v3_result>(V3_NO_INTERFACE);
}
// Serves as both ref and unref in the tables below; the count never reaches zero, so a plug-in's
// unref frees nothing.
uint32_t V3_API One(void*) { return 1; }

// The table pointer must stay the first member: the plug-in gets the object's address as a pointer
// to a table pointer, and passes the same address back as `self`.
struct EventList {
  const v3_event_list_cpp* table;
  std::vector<v3_event> events;
};
uint32_t V3_API EventCount(void* self) { return static_cast<uint32_t>(static_cast<EventList*>(self)->events.size()); }
// Indexes run from 0 to size - 1; anything else is refused and leaves `event` untouched.
v3_result V3_API GetEvent(void* self, int32_t index, v3_event* event) {
  auto* list = static_cast<EventList*>(self);
  if (index < 0 || index >= static_cast<int32_t>(list->events.size())) return static_cast<v3_result>(V3_INVALID_ARG);
  *event = list->events[static_cast<size_t>(index)];
  return V3_OK;
}
// The event is copied, so the plug-in may reuse its own struct for the next one.
v3_result V3_API AddEvent(void* self, v3_event* event) {
  static_cast<EventList*>(self)->events.push_back(*event);
  return V3_OK;
}
const v3_event_list_cpp kEventListTable = {{NoInterface, One, One}, {EventCount, GetEvent, AddEvent}};

// The changes of one parameter within a block, as pairs of frame offset and normalised value.
struct ValueQueue {
  const v3_param_value_queue_cpp* table;
  v3_param_id id = 0;
  std::vector<std::pair<int32_t, double>> points;
};
v3_param_id V3_API QueueId(void* self) { return static_cast<ValueQueue*>(self)->id; }
int32_t V3_API PointCount(void* self) { return static_cast<int32_t>(static_cast<ValueQueue*>(self)->points.size()); }
v3_result V3_API GetPoint(void* self, int32_t index, int32_t* offset, double* value) {
  auto* queue = static_cast<ValueQueue*>(self);
  if (index < 0 || index >= static_cast<int32_t>(queue->points.size())) return static_cast<v3_result>(V3_INVALID_ARG);
  *offset = queue->points[static_cast<size_t>(index)].first;
  *value = queue->points[static_cast<size_t>(index)].second;
  return V3_OK;
}
// Points keep the order of the calls and are not sorted by offset; Process relies on the last one
// added being the latest value.
v3_result V3_API AddPoint(void* self, int32_t offset, double value, int32_t* index) {
  auto* queue = static_cast<ValueQueue*>(self);
  queue->points.emplace_back(offset, value);
  if (index != nullptr) *index = static_cast<int32_t>(queue->points.size() - 1);
  return V3_OK;
}
const v3_param_value_queue_cpp kQueueTable = {{NoInterface, One, One}, {QueueId, PointCount, GetPoint, AddPoint}};

struct ParamChanges {
  const v3_param_changes_cpp* table;
  std::vector<ValueQueue> queues;
};
int32_t V3_API ParamCount(void* self) { return static_cast<int32_t>(static_cast<ParamChanges*>(self)->queues.size()); }
v3_param_value_queue** V3_API ParamData(void* self, int32_t index) {
  auto* changes = static_cast<ParamChanges*>(self);
  if (index < 0 || index >= static_cast<int32_t>(changes->queues.size())) return nullptr;
  // Points into the vector itself, so it holds only as long as `queues` does not reallocate.
  return reinterpret_cast<v3_param_value_queue**>(&changes->queues[static_cast<size_t>(index)]);
}
// Gives one queue for each parameter: a known id gets its existing queue back, a new id gets an
// empty one at the end. Without the search, one parameter could have two queues with different
// last values.
v3_param_value_queue** V3_API AddParamData(void* self, v3_param_id* id, int32_t* index) {
  auto* changes = static_cast<ParamChanges*>(self);
  for (size_t i = 0; i < changes->queues.size(); ++i)
    if (changes->queues[i].id == *id) {
      if (index != nullptr) *index = static_cast<int32_t>(i);
      return reinterpret_cast<v3_param_value_queue**>(&changes->queues[i]);
    }
  changes->queues.push_back({&kQueueTable, *id, {}});
  if (index != nullptr) *index = static_cast<int32_t>(changes->queues.size() - 1);
  return reinterpret_cast<v3_param_value_queue**>(&changes->queues.back());
}
const v3_param_changes_cpp kChangesTable = {{NoInterface, One, One}, {ParamCount, ParamData, AddParamData}};

// Inheriting from v3_funknown puts query, ref and unref ahead of the stream's functions, which is
// the layout the interface expects.
struct StreamTable : v3_funknown {
  v3_bstream stream;
};
// Saved state in memory. `at` is the read position and never passes bytes.size(), which keeps the
// subtraction in StreamRead from wrapping.
struct Stream {
  const StreamTable* table;
  std::string bytes;
  size_t at = 0;
};
v3_result V3_API StreamRead(void* self, void* buffer, int32_t size, int32_t* read) {
  auto* stream = static_cast<Stream*>(self);
  // A negative size counts as 0, and a read past the end is cut short. With 10 bytes and `at` at
  // 8, asking for 4 gives 2; the next read gives 0, still with V3_OK, so the reader must look at
  // the count to see the end.
  const size_t n = std::min<size_t>(static_cast<size_t>(std::max(size, 0)), stream->bytes.size() - stream->at);
  std::memcpy(buffer, stream->bytes.data() + stream->at, n);
  stream->at += n;
  if (read != nullptr) *read = static_cast<int32_t>(n);
  return V3_OK;
}
v3_result V3_API StreamWrite(void* self, void* buffer, int32_t size, int32_t* written) {
  auto* stream = static_cast<Stream*>(self);
  stream->bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(std::max(size, 0)));
  if (written != nullptr) *written = size;
  return V3_OK;
}
v3_result V3_API StreamSeek(void* self, int64_t position, int32_t mode, int64_t* result) {
  auto* stream = static_cast<Stream*>(self);
  // Modes other than current and end count from the start. The result is held within the data:
  // with 100 bytes, -10 from the end gives 90, and 500 from the start gives 100.
  const int64_t base = mode == V3_SEEK_CUR ? static_cast<int64_t>(stream->at)
                       : mode == V3_SEEK_END ? static_cast<int64_t>(stream->bytes.size())
                                             : 0;
  stream->at = static_cast<size_t>(std::clamp<int64_t>(base + position, 0, static_cast<int64_t>(stream->bytes.size())));
  if (result != nullptr) *result = static_cast<int64_t>(stream->at);
  return V3_OK;
}
v3_result V3_API StreamTell(void* self, int64_t* position) {
  *position = static_cast<int64_t>(static_cast<Stream*>(self)->at);
  return V3_OK;
}
const StreamTable kStreamTable = {{NoInterface, One, One}, {StreamRead, StreamWrite, StreamSeek, StreamTell}};

// The frame the editor view lives in: it only offers its run loop, whose timers the
// host runs when asked.
std::vector<void**> gTimers;
// Accepted but not remembered: this run loop calls the plug-in back only through its timers.
v3_result V3_API RegisterEventHandler(void*, v3_event_handler**, int) { return V3_OK; }
v3_result V3_API UnregisterEventHandler(void*, v3_event_handler**) { return V3_OK; }
// The interval is ignored. Each RunTimers call fires each registered timer once, so the test's
// polling sets the pace.
v3_result V3_API RegisterTimer(void*, v3_timer_handler** handler, uint64_t) {
  gTimers.push_back(reinterpret_cast<void**>(handler));
  return V3_OK;
}
v3_result V3_API UnregisterTimer(void*, v3_timer_handler** handler) {
  // Removes every entry for this handler; one that was never registered changes nothing.
  gTimers.erase(std::remove(gTimers.begin(), gTimers.end(), reinterpret_cast<void**>(handler)), gTimers.end());
  return V3_OK;
}
const v3_run_loop_cpp kRunLoopTable = {{NoInterface, One, One},
                                       {RegisterEventHandler, UnregisterEventHandler, RegisterTimer, UnregisterTimer}};
struct RunLoop {
  const v3_run_loop_cpp* table = &kRunLoopTable;
} gRunLoop;

// The view asks its frame for the run loop here. Any other interface is refused, with the pointer
// cleared so that no stale address is used.
v3_result V3_API FrameQuery(void*, const v3_tuid iid, void** object) {
  if (v3_tuid_match(iid, v3_run_loop_iid)) {
    *object = &gRunLoop;
    return V3_OK;
  }
  *object = nullptr;
  return static_cast<v3_result>(V3_NO_INTERFACE);
}
// Agrees to the request but changes neither the window nor the view.
v3_result V3_API ResizeView(void*, v3_plugin_view**, v3_view_rect*) { return V3_OK; }
const v3_plugin_frame_cpp kFrameTable = {{FrameQuery, One, One}, {ResizeView}};
struct Frame {
  const v3_plugin_frame_cpp* table = &kFrameTable;
} gFrame;

// The host application given to initialize: a name; it makes no objects for the plug-in.
struct HostApplication;
v3_result V3_API HostQuery(void* self, const v3_tuid iid, void** object);
v3_result V3_API HostName(void*, v3_str_128 name) {
  const char* text = "Veltrano test host";
  for (int i = 0; i < 128; ++i) {
    name[i] = static_cast<int16_t>(text[i]);
    // Checked after the copy, so the closing zero is written too.
    if (text[i] == 0) break;
  }
  return V3_OK;
}
v3_result V3_API HostCreate(void*, v3_tuid, v3_tuid, void** object) {
  *object = nullptr;
  return static_cast<v3_result>(V3_NOT_IMPLEMENTED);
}
const v3_host_application_cpp kHostTable = {{HostQuery, One, One}, {HostName, HostCreate}};
struct HostApplication {
  const v3_host_application_cpp* table = &kHostTable;
} gHostApplication;
// Gives out the same object for both ids; no reference needs counting, as it is a global.
v3_result V3_API HostQuery(void* self, const v3_tuid iid, void** object) {
  if (v3_tuid_match(iid, v3_host_application_iid) || v3_tuid_match(iid, v3_funknown_iid)) {
    *object = self;
    return V3_OK;
  }
  *object = nullptr;
  return static_cast<v3_result>(V3_NO_INTERFACE);
}
// The object is global, so the plug-in may keep the pointer after initialize returns.
v3_funknown** HostContext() {
  void* host = &gHostApplication;
  return reinterpret_cast<v3_funknown**>(host);
}

// Keeps the low byte of each unit, so ASCII titles come out unchanged. It stops at a zero or after
// 128 units, the size of the fixed array, which need not end in a zero.
std::string Utf16(const int16_t* text) {
  std::string out;
  for (int i = 0; i < 128 && text[i] != 0; ++i) out += static_cast<char>(text[i]);
  return out;
}

// Gives null when the module does not export the name, so callers check before they call.
void* Symbol(void* module, const char* name) {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
  return dlsym(module, name);
#endif
}

}  // namespace

// Takes things down in the reverse of their making: view, processing, controller, processor,
// component. The module goes last, because the code and tables of all the others lie in it. Each
// pointer is checked, so this also works after a Load that stopped halfway.
Vst3Host::~Vst3Host() {
  CloseUi();
  Deactivate();
  if (controller_ != nullptr) {
    // A shared controller is the component, whose own terminate comes below, and it must not be
    // ended twice. The unref is still due, since query_interface gave out a reference of its own.
    if (!sharedController_) reinterpret_cast<v3_edit_controller_cpp*>(*controller_)->base.terminate(controller_);
    reinterpret_cast<v3_funknown*>(*controller_)->unref(controller_);
  }
  if (processor_ != nullptr) reinterpret_cast<v3_funknown*>(*processor_)->unref(processor_);
  if (component_ != nullptr) {
    reinterpret_cast<v3_component_cpp*>(*component_)->base.terminate(component_);
    reinterpret_cast<v3_funknown*>(*component_)->unref(component_);
  }
  if (module_ != nullptr) {
#ifdef _WIN32
    if (auto exit = reinterpret_cast<bool (*)()>(Symbol(module_, "ExitDll"))) exit();
    FreeLibrary(static_cast<HMODULE>(module_));
#else
    if (auto exit = reinterpret_cast<bool (*)()>(Symbol(module_, "ModuleExit"))) exit();
    dlclose(module_);
#endif
  }
}

// Stops at the first step that fails. What was made up to then stays in the members, and the
// destructor releases it, so a failed host needs no cleaning up by the caller.
bool Vst3Host::Load(const std::string& bundle, std::string& error) {
#ifdef _WIN32
  const std::string binary = bundle + "/Contents/x86_64-win/veltrano.vst3";
  module_ = LoadLibraryA(binary.c_str());
  if (module_ == nullptr) {
    error = "cannot load " + binary;
    return false;
  }
  // The module's own start-up has to succeed before its factory is asked for.
  if (auto init = reinterpret_cast<bool (*)()>(Symbol(module_, "InitDll")); init == nullptr || !init()) {
    error = "InitDll failed";
    return false;
  }
#else
  const std::string binary = bundle + "/Contents/x86_64-linux/veltrano.so";
  // RTLD_NOW makes an unresolved symbol fail here, with a message, and not later in the middle of
  // a test. RTLD_LOCAL keeps the module's symbols out of other lookups; Symbol finds them through
  // the handle.
  module_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module_ == nullptr) {
    error = dlerror();
    return false;
  }
  if (auto entry = reinterpret_cast<bool (*)(void*)>(Symbol(module_, "ModuleEntry")); entry == nullptr || !entry(module_)) {
    error = "ModuleEntry failed";
    return false;
  }
#endif
  auto getFactory = reinterpret_cast<void** (*)()>(Symbol(module_, "GetPluginFactory"));
  void** factory = getFactory != nullptr ? getFactory() : nullptr;
  if (factory == nullptr) {
    error = "no plug-in factory";
    return false;
  }
  struct FactoryTable : v3_funknown {
    v3_plugin_factory factory;
  };
  auto* table = reinterpret_cast<FactoryTable*>(*factory);
  v3_class_info component{}, controller{};
  if (table->factory.get_class_info(factory, 0, &component) != V3_OK ||
      table->factory.create_instance(factory, component.class_id, v3_component_iid, reinterpret_cast<void**>(&component_)) != V3_OK) {
    // A failed call may have left anything here, and the destructor would use a pointer that isn't
    // null.
    component_ = nullptr;
    error = "no component";
    return false;
  }
  auto* comp = reinterpret_cast<v3_component_cpp*>(*component_);
  // Comes before any other use of the component, including the search for its other interfaces.
  if (comp->base.initialize(component_, HostContext()) != V3_OK) {
    error = "initialize failed";
    return false;
  }
  // The controller is a class of its own, or the component itself.
  if (table->factory.get_class_info(factory, 1, &controller) != V3_OK ||
      table->factory.create_instance(factory, controller.class_id, v3_edit_controller_iid, reinterpret_cast<void**>(&controller_)) != V3_OK) {
    controller_ = nullptr;
    // With no usable second class, the component is asked whether it is the controller too.
    if (comp->query_interface(component_, v3_edit_controller_iid, reinterpret_cast<void**>(&controller_)) != V3_OK) {
      controller_ = nullptr;
      error = "no edit controller";
      return false;
    }
    sharedController_ = true;
  }
  auto* ctrl = reinterpret_cast<v3_edit_controller_cpp*>(*controller_);
  if (!sharedController_ && ctrl->base.initialize(controller_, HostContext()) != V3_OK) {
    error = "the controller's initialize failed";
    return false;
  }
  // Another interface of the same component, with its own reference, which the destructor gives
  // back separately.
  if (comp->query_interface(component_, v3_audio_processor_iid, reinterpret_cast<void**>(&processor_)) != V3_OK) {
    processor_ = nullptr;
    error = "no audio processor";
    return false;
  }
  const int32_t count = ctrl->ctrl.get_parameter_count(controller_);
  for (int32_t i = 0; i < count; ++i) {
    v3_param_info info{};
    if (ctrl->ctrl.get_parameter_info(controller_, i, &info) != V3_OK) continue;
    // Output changes arrive by id while tests read them by title. A parameter whose info fails
    // gets no entry, and Process then passes over its values.
    titles_[info.param_id] = Utf16(info.title);
  }
  return true;
}

// Needs a successful Load, as the pointers are used unchecked. The order is VST3's: set up while
// inactive, switch on the buses, activate, then start processing. To change the rate or block
// size, call Deactivate first.
bool Vst3Host::Activate(double sampleRate, std::int32_t maxFrames) {
  auto* comp = reinterpret_cast<v3_component_cpp*>(*component_);
  auto* proc = reinterpret_cast<v3_audio_processor_cpp*>(*processor_);
  v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, maxFrames, sampleRate};
  if (proc->proc.setup_processing(processor_, &setup) != V3_OK) return false;
  // Only event buses are switched on, in both directions; Process supplies no audio.
  for (int32_t direction : {V3_INPUT, V3_OUTPUT})
    for (int32_t i = 0; i < comp->comp.get_bus_count(component_, V3_EVENT, direction); ++i)
      comp->comp.activate_bus(component_, V3_EVENT, direction, i, 1);
  if (comp->comp.set_active(component_, 1) != V3_OK) return false;
  // Set only once set_active has succeeded, so Deactivate never undoes an activation that didn't
  // happen.
  active_ = true;
  proc->proc.set_processing(processor_, 1);
  return true;
}

void Vst3Host::Deactivate() {
  // Makes a second call harmless, and keeps the destructor from using null pointers after a failed
  // Load.
  if (!active_) return;
  reinterpret_cast<v3_audio_processor_cpp*>(*processor_)->proc.set_processing(processor_, 0);
  reinterpret_cast<v3_component_cpp*>(*component_)->comp.set_active(component_, 0);
  active_ = false;
}

bool Vst3Host::SetParameter(const std::string& name, double plain) {
  auto* ctrl = reinterpret_cast<v3_edit_controller_cpp*>(*controller_);
  for (const auto& [id, title] : titles_) {
    if (title != name) continue;
    const double normalised = ctrl->ctrl.plain_parameter_to_normalised(controller_, id, plain);
    ctrl->ctrl.set_parameter_normalised(controller_, id, normalised);
    pendingInputs_.emplace_back(id, normalised);
    return true;
  }
  return false;
}

namespace {

v3_event NoteEventFor(const NoteEvent& note) {
  v3_event event{};
  event.sample_offset = note.frame;
  event.type = note.on ? V3_EVENT_NOTE_ON : V3_EVENT_NOTE_OFF;
  if (note.on) {
    event.note_on.channel = static_cast<int16_t>(note.channel);
    event.note_on.pitch = static_cast<int16_t>(note.pitch);
    event.note_on.velocity = static_cast<float>(note.velocity) / 127.0f;
    event.note_on.note_id = -1;
  } else {
    event.note_off.channel = static_cast<int16_t>(note.channel);
    event.note_off.pitch = static_cast<int16_t>(note.pitch);
    event.note_off.velocity = static_cast<float>(note.velocity) / 127.0f;
    event.note_off.note_id = -1;
  }
  return event;
}

}  // namespace

bool Vst3Host::Run(std::int32_t frames, void* inputEvents, void* inputParams, void* outputEvents) {
  ParamChanges changes{&kChangesTable, {}};
  changes.queues.reserve(64);
  auto* inputs = static_cast<ParamChanges*>(inputParams);
  for (const auto& [id, value] : pendingInputs_) {
    int32_t index = 0;
    v3_param_id paramId = id;
    AddParamData(inputs, &paramId, &index);
    inputs->queues[static_cast<size_t>(index)].points.insert(inputs->queues[static_cast<size_t>(index)].points.begin(), {0, value});
  }
  pendingInputs_.clear();
  v3_process_data data{};
  data.process_mode = V3_REALTIME;
  data.symbolic_sample_size = V3_SAMPLE_32;
  data.nframes = frames;
  void* outputParams = &changes;
  data.input_events = reinterpret_cast<v3_event_list**>(inputEvents);
  data.output_events = reinterpret_cast<v3_event_list**>(outputEvents);
  data.output_params = reinterpret_cast<v3_param_changes**>(outputParams);
  data.input_params = reinterpret_cast<v3_param_changes**>(inputParams);
  const bool ok = reinterpret_cast<v3_audio_processor_cpp*>(*processor_)->proc.process(processor_, &data) == V3_OK;
  auto* ctrl = reinterpret_cast<v3_edit_controller_cpp*>(*controller_);
  for (const ValueQueue& queue : changes.queues) {
    if (queue.points.empty()) continue;
    const auto title = titles_.find(queue.id);
    if (title == titles_.end()) continue;
    outputs_[title->second] = ctrl->ctrl.normalised_parameter_to_plain(controller_, queue.id, queue.points.back().second);
  }
  return ok;
}

bool Vst3Host::Process(std::int32_t frames, const std::vector<NoteEvent>& in, std::vector<NoteEvent>* out) {
  EventList input{&kEventListTable, {}}, output{&kEventListTable, {}};
  for (const NoteEvent& note : in) input.events.push_back(NoteEventFor(note));
  ParamChanges inputs{&kChangesTable, {}};
  const bool ok = Run(frames, &input, &inputs, &output);
  if (out != nullptr) {
    for (const v3_event& event : output.events) {
      if (event.type == V3_EVENT_NOTE_ON)
        out->push_back({event.sample_offset, true, event.note_on.channel, event.note_on.pitch,
                        static_cast<int>(std::lround(event.note_on.velocity * 127))});
      else if (event.type == V3_EVENT_NOTE_OFF)
        out->push_back({event.sample_offset, false, event.note_off.channel, event.note_off.pitch,
                        static_cast<int>(std::lround(event.note_off.velocity * 127))});
    }
  }
  return ok;
}

bool Vst3Host::ProcessMidi(std::int32_t frames, const std::vector<MidiBytes>& in, std::vector<MidiBytes>& out) {
  v3_midi_mapping_cpp** mapping = nullptr;
  reinterpret_cast<v3_funknown*>(*controller_)->query_interface(controller_, v3_midi_mapping_iid, reinterpret_cast<void**>(&mapping));
  EventList input{&kEventListTable, {}}, output{&kEventListTable, {}};
  ParamChanges inputs{&kChangesTable, {}};
  inputs.queues.reserve(in.size() + pendingInputs_.size());
  // A controller number of the mapping (128 pressure, 129 bend, 130 program) and its value.
  auto control = [&](int frame, int channel, int16_t number, float normalised) {
    v3_param_id id = 0;
    if (mapping == nullptr ||
        (*mapping)->map.get_midi_controller_assignment(mapping, 0, static_cast<int16_t>(channel), number, &id) != V3_TRUE)
      return;
    int32_t index = 0;
    AddParamData(&inputs, &id, &index);
    inputs.queues[static_cast<size_t>(index)].points.emplace_back(frame, normalised);
  };
  for (const MidiBytes& message : in) {
    const std::vector<std::uint8_t>& b = message.bytes;
    if (b.empty()) continue;
    v3_event event{};
    event.sample_offset = message.frame;
    const int channel = b[0] & 0x0f;
    const int data1 = b.size() > 1 ? b[1] : 0, data2 = b.size() > 2 ? b[2] : 0;
    switch (b[0] & 0xf0) {
      case 0x80:
      case 0x90:
        input.events.push_back(NoteEventFor({message.frame, (b[0] & 0xf0) == 0x90, channel, data1, data2}));
        break;
      case 0xA0:
        event.type = V3_EVENT_POLY_PRESSURE;
        event.poly_pressure.channel = static_cast<int16_t>(channel);
        event.poly_pressure.pitch = static_cast<int16_t>(data1);
        event.poly_pressure.pressure = static_cast<float>(data2) / 127.0f;
        event.poly_pressure.note_id = -1;
        input.events.push_back(event);
        break;
      case 0xB0: control(message.frame, channel, static_cast<int16_t>(data1), static_cast<float>(data2) / 127.0f); break;
      case 0xC0: control(message.frame, channel, 130, static_cast<float>(data1) / 127.0f); break;
      case 0xD0: control(message.frame, channel, 128, static_cast<float>(data1) / 127.0f); break;
      case 0xE0: control(message.frame, channel, 129, static_cast<float>(data1 | (data2 << 7)) / 16383.0f); break;
      case 0xF0:
        event.type = V3_EVENT_DATA;
        event.data.type = 0;
        event.data.size = static_cast<uint32_t>(b.size());
        event.data.bytes = b.data();
        input.events.push_back(event);
        break;
    }
  }
  if (mapping != nullptr) reinterpret_cast<v3_funknown*>(*mapping)->unref(mapping);
  const bool ok = Run(frames, &input, &inputs, &output);
  for (const v3_event& event : output.events) {
    MidiBytes message{event.sample_offset, {}};
    auto byte = [](double normalised) { return static_cast<std::uint8_t>(std::lround(normalised * 127)); };
    switch (event.type) {
      case V3_EVENT_NOTE_ON:
        message.bytes = {static_cast<std::uint8_t>(0x90 | event.note_on.channel), static_cast<std::uint8_t>(event.note_on.pitch), byte(event.note_on.velocity)};
        break;
      case V3_EVENT_NOTE_OFF:
        message.bytes = {static_cast<std::uint8_t>(0x80 | event.note_off.channel), static_cast<std::uint8_t>(event.note_off.pitch), byte(event.note_off.velocity)};
        break;
      case V3_EVENT_POLY_PRESSURE:
        message.bytes = {static_cast<std::uint8_t>(0xA0 | event.poly_pressure.channel), static_cast<std::uint8_t>(event.poly_pressure.pitch),
                         byte(event.poly_pressure.pressure)};
        break;
      case V3_EVENT_DATA: message.bytes.assign(event.data.bytes, event.data.bytes + event.data.size); break;
      case V3_EVENT_LEGACY_MIDI_CC_OUT: {
        const auto ch = static_cast<std::uint8_t>(event.midi_cc_out.channel & 0x0f);
        const auto value = static_cast<std::uint8_t>(event.midi_cc_out.value), value2 = static_cast<std::uint8_t>(event.midi_cc_out.value2);
        switch (event.midi_cc_out.cc_number) {
          case 128: message.bytes = {static_cast<std::uint8_t>(0xD0 | ch), value}; break;
          case 129: message.bytes = {static_cast<std::uint8_t>(0xE0 | ch), value, value2}; break;
          case 130: message.bytes = {static_cast<std::uint8_t>(0xC0 | ch), value}; break;
          default: message.bytes = {static_cast<std::uint8_t>(0xB0 | ch), event.midi_cc_out.cc_number, value}; break;
        }
        break;
      }
      default: continue;
    }
    out.push_back(std::move(message));
  }
  return ok;
}

std::vector<Vst3Parameter> Vst3Host::Parameters() const {
  std::vector<Vst3Parameter> parameters;
  auto* ctrl = reinterpret_cast<v3_edit_controller_cpp*>(*controller_);
  for (int32_t i = 0, count = ctrl->ctrl.get_parameter_count(controller_); i < count; ++i) {
    v3_param_info info{};
    if (ctrl->ctrl.get_parameter_info(controller_, i, &info) == V3_OK) parameters.push_back({info.param_id, Utf16(info.title), info.flags});
  }
  return parameters;
}

std::string Vst3Host::ValueText(const std::string& name, double plain) const {
  auto* ctrl = reinterpret_cast<v3_edit_controller_cpp*>(*controller_);
  for (const auto& [id, title] : titles_) {
    if (title != name) continue;
    v3_str_128 text{};
    const double normalised = ctrl->ctrl.plain_parameter_to_normalised(controller_, id, plain);
    if (ctrl->ctrl.get_parameter_string_for_value(controller_, id, normalised, text) != V3_OK) return {};
    return Utf16(text);
  }
  return {};
}

bool Vst3Host::SaveState(std::string& bytes) const {
  Stream stream{&kStreamTable, {}, 0};
  void* object = &stream;
  const bool ok = reinterpret_cast<v3_component_cpp*>(*component_)->comp.get_state(component_, reinterpret_cast<v3_bstream**>(object)) == V3_OK;
  bytes = stream.bytes;
  return ok;
}

bool Vst3Host::LoadState(const std::string& bytes) {
  // Works on a copy of the bytes, read from the start, so the caller's string stays as it was.
  Stream stream{&kStreamTable, bytes, 0};
  void* object = &stream;
  return reinterpret_cast<v3_component_cpp*>(*component_)->comp.set_state(component_, reinterpret_cast<v3_bstream**>(object)) == V3_OK;
}

// Fails if the controller has no editor or the view refuses the platform or parent. view_ then
// stays set for CloseUi to release. It holds one view, so close the first before opening another.
bool Vst3Host::OpenUi(std::uintptr_t parent, std::int32_t& width, std::int32_t& height) {
#ifdef _WIN32
  const char* platform = "HWND";
#else
  const char* platform = "X11EmbedWindowID";
#endif
  auto* ctrl = reinterpret_cast<v3_edit_controller_cpp*>(*controller_);
  view_ = reinterpret_cast<void**>(ctrl->ctrl.create_view(controller_, "editor"));
  if (view_ == nullptr) return false;
  auto* view = reinterpret_cast<v3_plugin_view_cpp*>(*view_);
  if (view->view.is_platform_type_supported(view_, platform) != V3_OK) return false;
  void* frame = &gFrame;
  // Must come before attached, so that a view looking for the run loop while it attaches finds the
  // frame.
  view->view.set_frame(view_, reinterpret_cast<v3_plugin_frame**>(frame));
  if (view->view.attached(view_, reinterpret_cast<void*>(parent), platform) != V3_OK) return false;
  v3_view_rect rect{};
  if (view->view.get_size(view_, &rect) != V3_OK) return false;
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  return true;
}

void Vst3Host::RunTimers() {
  // Iterates over a copy, because a handler may register or remove timers while it runs, which
  // would invalidate an iterator into gTimers. A timer added meanwhile first fires on the next
  // call.
  const std::vector<void**> timers = gTimers;
  for (void** timer : timers) reinterpret_cast<v3_timer_handler_cpp*>(*timer)->timer.on_timer(timer);
}

void Vst3Host::CloseUi() {
  if (view_ == nullptr) return;
  auto* view = reinterpret_cast<v3_plugin_view_cpp*>(*view_);
  // The view leaves the parent window before its reference is dropped. Clearing view_ afterwards
  // lets the destructor call this again without effect.
  view->view.removed(view_);
  view->unref(view_);
  view_ = nullptr;
}

}  // namespace veltrano::test
