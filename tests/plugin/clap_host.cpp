#include "tests/plugin/clap_host.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstring>

#include "clap/entry.h"
#include "clap/events.h"
#include "clap/ext/gui.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/ext/timer-support.h"
#include "clap/host.h"
#include "clap/plugin-factory.h"
#include "clap/process.h"
#include "clap/stream.h"

namespace veltrano::test {
namespace {

// Shared by all ClapHost objects, since the callbacks ignore which host they are given.
std::vector<clap_id> gTimers;

// The requested period is dropped: a registered timer fires once per RunTimers call, so tests set
// the pace themselves.
bool RegisterTimer(const clap_host_t*, uint32_t, clap_id* id) {
  *id = static_cast<clap_id>(gTimers.size() + 1);
  gTimers.push_back(*id);
  return true;
}
bool UnregisterTimer(const clap_host_t*, clap_id id) {
  for (auto it = gTimers.begin(); it != gTimers.end(); ++it)
    if (*it == id) {
      // Erasing invalidates the iterator, so the function must return straight away.
      gTimers.erase(it);
      return true;
    }
  return false;
}
const clap_host_timer_support_t kTimerSupport = {RegisterTimer, UnregisterTimer};

void ResizeHintsChanged(const clap_host_t*) {}
std::pair<uint32_t, uint32_t> gLastResizeRequest{0, 0};
bool RequestResize(const clap_host_t*, uint32_t width, uint32_t height) {
  gLastResizeRequest = {width, height};
  return true;
}
bool RequestShow(const clap_host_t*) { return true; }
bool RequestHide(const clap_host_t*) { return true; }
void Closed(const clap_host_t*, bool) {}
const clap_host_gui_t kHostGui = {ResizeHintsChanged, RequestResize, RequestShow, RequestHide, Closed};

// Null tells the plug-in that the host lacks an extension, so a new host feature has to be added
// here to be found.
const void* GetExtension(const clap_host_t*, const char* id) {
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimerSupport;
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &kHostGui;
  return nullptr;
}
void RequestRestart(const clap_host_t*) {}
void RequestProcess(const clap_host_t*) {}
void RequestCallback(const clap_host_t*) {}

// The plug-in keeps this pointer for its lifetime, so the table must outlive every instance; as a
// namespace constant it does.
const clap_host_t kHost = {CLAP_VERSION_INIT, nullptr, "Veltrano test host", "Veltrano", "", "1.0",
                           GetExtension, RequestRestart, RequestProcess, RequestCallback};

struct InEvents {
  std::vector<clap_event_midi_t> events;
  static uint32_t Size(const clap_input_events_t* list) {
    return static_cast<uint32_t>(static_cast<const InEvents*>(list->ctx)->events.size());
  }
  static const clap_event_header_t* Get(const clap_input_events_t* list, uint32_t index) {
    // The header is the first member of the MIDI event, so the plug-in can cast back to the full
    // event after checking its type. The pointer holds until the vector is resized for the next
    // block.
    return &static_cast<const InEvents*>(list->ctx)->events[index].header;
  }
};

struct OutEvents {
  std::vector<MidiMessage>* out = nullptr;
  static bool Push(const clap_output_events_t* list, const clap_event_header_t* event) {
    auto* self = static_cast<OutEvents*>(list->ctx);
    // The type is checked before the cast below, as only a core MIDI event has that layout. Other
    // events are dropped but still reported as accepted, and a null `out` discards everything.
    if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_MIDI && self->out != nullptr) {
      const auto* midi = reinterpret_cast<const clap_event_midi_t*>(event);
      MidiMessage message;
      message.frame = event->time;
      std::memcpy(message.bytes, midi->data, 3);
      self->out->push_back(message);
    }
    return true;
  }
};

struct WriteStream {
  std::string* bytes;
  static int64_t Write(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    static_cast<WriteStream*>(stream->ctx)->bytes->append(static_cast<const char*>(buffer), size);
    return static_cast<int64_t>(size);
  }
};

struct ReadStream {
  const std::string* bytes;
  size_t at = 0;
  static int64_t Read(const clap_istream_t* stream, void* buffer, uint64_t size) {
    auto* self = static_cast<ReadStream*>(stream->ctx);
    // Hands out at most what is left, and 0 marks the end. With 10 bytes and requests of 8, the
    // reads return 8, 2 and 0.
    const size_t n = std::min<size_t>(size, self->bytes->size() - self->at);
    std::memcpy(buffer, self->bytes->data() + self->at, n);
    self->at += n;
    return static_cast<int64_t>(n);
  }
};

template <class T>
const T* Extension(const clap_plugin* plugin, const char* id) {
  // A null plug-in gives a null extension, so the callers fail or return empty before a Load.
  // Nothing checks that T matches the id; the caller must pair them.
  return plugin != nullptr ? static_cast<const T*>(plugin->get_extension(plugin, id)) : nullptr;
}

}  // namespace

// The order matters: the UI and processing belong to the plug-in, the plug-in to the entry, and
// the code of them all to the module, which is unloaded last. The guards let this run after a Load
// that stopped halfway.
ClapHost::~ClapHost() {
  CloseUi();
  Deactivate();
  if (plugin_ != nullptr) plugin_->destroy(plugin_);
  if (entry_ != nullptr) entry_->deinit();
#ifdef _WIN32
  if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
#else
  if (module_ != nullptr) dlclose(module_);
#endif
}

bool ClapHost::Load(const std::string& path, std::string& error) {
#ifdef _WIN32
  module_ = LoadLibraryA(path.c_str());
  if (module_ == nullptr) {
    error = "cannot load " + path;
    return false;
  }
  entry_ = reinterpret_cast<const clap_plugin_entry*>(GetProcAddress(static_cast<HMODULE>(module_), "clap_entry"));
#else
  // RTLD_NOW makes a missing symbol fail here rather than in the middle of a test, and RTLD_LOCAL
  // keeps the module's symbols from resolving those of modules loaded later.
  module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module_ == nullptr) {
    error = dlerror();
    return false;
  }
  entry_ = static_cast<const clap_plugin_entry*>(dlsym(module_, "clap_entry"));
#endif
  if (entry_ == nullptr || !entry_->init(path.c_str())) {
    // Cleared so that the destructor does not call deinit on an entry that never started.
    entry_ = nullptr;
    error = "no clap_entry, or it would not start";
    return false;
  }
  const auto* factory = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
  if (factory == nullptr || factory->get_plugin_count(factory) == 0) {
    error = "no plug-in factory";
    return false;
  }
  const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
  plugin_ = factory->create_plugin(factory, &kHost, descriptor->id);
  // If init fails, plugin_ stays set and the destructor still destroys the instance.
  if (plugin_ == nullptr || !plugin_->init(plugin_)) {
    error = "the plug-in could not be made";
    return false;
  }
  return true;
}

bool ClapHost::Activate(double sampleRate, std::uint32_t maxFrames) {
  if (plugin_ == nullptr || !plugin_->activate(plugin_, sampleRate, 0, maxFrames)) return false;
  // Set before processing starts, so that Deactivate still undoes the activation when
  // start_processing refuses.
  active_ = true;
  processing_ = plugin_->start_processing(plugin_);
  return processing_;
}

// Processing must stop before deactivation. The flags make a repeated call do nothing, as when the
// destructor follows an explicit call.
void ClapHost::Deactivate() {
  if (processing_) plugin_->stop_processing(plugin_);
  if (active_) plugin_->deactivate(plugin_);
  processing_ = active_ = false;
}

bool ClapHost::Process(std::uint32_t frames, const std::vector<MidiMessage>& in, std::vector<MidiMessage>* out) {
  return Process(frames, in, out, nullptr, nullptr, 0);
}

bool ClapHost::ProcessAudio(std::uint32_t frames, const float* const* in, float** out, std::uint32_t channels) {
  return Process(frames, {}, nullptr, in, out, channels);
}

bool ClapHost::Process(std::uint32_t frames, const std::vector<MidiMessage>& in, std::vector<MidiMessage>* out,
                       const float* const* audioIn, float** audioOut, std::uint32_t channels) {
  static thread_local InEvents inEvents;  // kept between blocks: no allocation once grown
  inEvents.events.resize(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    clap_event_midi_t& event = inEvents.events[i];
    event.header = {sizeof(clap_event_midi_t), in[i].frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    event.port_index = 0;
    std::memcpy(event.data, in[i].bytes, 3);
  }
  OutEvents outEvents{out};
  const clap_input_events_t inList = {&inEvents, InEvents::Size, InEvents::Get};
  const clap_output_events_t outList = {&outEvents, OutEvents::Push};
  clap_process_t process{};
  process.steady_time = -1;
  process.frames_count = frames;
  process.in_events = &inList;
  process.out_events = &outList;
  clap_audio_buffer_t audioInputs{}, audioOutputs{};
  if (channels > 0) {
    audioInputs.data32 = const_cast<float**>(audioIn);
    audioInputs.channel_count = channels;
    audioOutputs.data32 = audioOut;
    audioOutputs.channel_count = channels;
    process.audio_inputs = &audioInputs;
    process.audio_outputs = &audioOutputs;
    process.audio_inputs_count = process.audio_outputs_count = 1;
  }
  return plugin_->process(plugin_, &process) != CLAP_PROCESS_ERROR;
}

std::vector<double> ClapHost::ParameterValues() const {
  std::vector<double> values;
  const auto* params = Extension<clap_plugin_params_t>(plugin_, CLAP_EXT_PARAMS);
  if (params == nullptr) return values;
  for (uint32_t i = 0; i < params->count(plugin_); ++i) {
    clap_param_info_t info;
    double value = 0;
    // A parameter that fails either query is skipped, so a value's position equals its index only
    // when all succeed.
    if (params->get_info(plugin_, i, &info) && params->get_value(plugin_, info.id, &value)) values.push_back(value);
  }
  return values;
}

bool ClapHost::SetParameter(const std::string& name, double value) {
  const auto* params = Extension<clap_plugin_params_t>(plugin_, CLAP_EXT_PARAMS);
  if (params == nullptr) return false;
  for (uint32_t i = 0; i < params->count(plugin_); ++i) {
    clap_param_info_t info;
    if (!params->get_info(plugin_, i, &info) || name != info.name) continue;
    struct One {
      clap_event_param_value_t event;
      static uint32_t Size(const clap_input_events_t*) { return 1; }
      static const clap_event_header_t* Get(const clap_input_events_t* list, uint32_t) {
        return &static_cast<const One*>(list->ctx)->event.header;
      }
    } one{};
    one.event.header = {sizeof(clap_event_param_value_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    one.event.param_id = info.id;
    one.event.cookie = info.cookie;
    one.event.note_id = one.event.port_index = one.event.channel = one.event.key = -1;
    one.event.value = value;
    OutEvents none{nullptr};
    const clap_input_events_t inList = {&one, One::Size, One::Get};
    const clap_output_events_t outList = {&none, OutEvents::Push};
    params->flush(plugin_, &inList, &outList);
    return true;
  }
  return false;
}

std::vector<std::string> ClapHost::ParameterNames() const {
  std::vector<std::string> names;
  const auto* params = Extension<clap_plugin_params_t>(plugin_, CLAP_EXT_PARAMS);
  if (params == nullptr) return names;
  for (uint32_t i = 0; i < params->count(plugin_); ++i) {
    clap_param_info_t info;
    if (params->get_info(plugin_, i, &info)) names.push_back(info.name);
  }
  return names;
}

bool ClapHost::SaveState(std::string& bytes) const {
  const auto* state = Extension<clap_plugin_state_t>(plugin_, CLAP_EXT_STATE);
  // Cleared before anything can fail, so a plug-in without state support never leaves old bytes
  // behind.
  bytes.clear();
  WriteStream writer{&bytes};
  const clap_ostream_t stream = {&writer, WriteStream::Write};
  return state != nullptr && state->save(plugin_, &stream);
}

bool ClapHost::LoadState(const std::string& bytes) {
  const auto* state = Extension<clap_plugin_state_t>(plugin_, CLAP_EXT_STATE);
  // Borrows `bytes` and starts at its first byte; the reader lives only for this load.
  ReadStream reader{&bytes};
  const clap_istream_t stream = {&reader, ReadStream::Read};
  return state != nullptr && state->load(plugin_, &stream);
}

bool ClapHost::OpenUi(std::uintptr_t parent, std::uint32_t& width, std::uint32_t& height) {
  const auto* gui = Extension<clap_plugin_gui_t>(plugin_, CLAP_EXT_GUI);
#ifdef _WIN32
  const char* api = CLAP_WINDOW_API_WIN32;
#else
  const char* api = CLAP_WINDOW_API_X11;
#endif
  // The false asks for an embedded UI rather than a floating window.
  if (gui == nullptr || !gui->is_api_supported(plugin_, api, false) || !gui->create(plugin_, api, false)) return false;
  // Set as soon as create succeeds, so CloseUi also destroys a UI whose later steps fail.
  ui_ = true;
  if (!gui->get_size(plugin_, &width, &height)) return false;
  clap_window_t window{};
  window.api = api;
#ifdef _WIN32
  window.win32 = reinterpret_cast<clap_hwnd>(parent);
#else
  window.x11 = parent;
#endif
  // Shown only once it has a parent.
  return gui->set_parent(plugin_, &window) && gui->show(plugin_);
}

bool ClapHost::ResizeUi(std::uint32_t width, std::uint32_t height) {
  const auto* gui = Extension<clap_plugin_gui_t>(plugin_, CLAP_EXT_GUI);
  return gui != nullptr && gui->set_size(plugin_, width, height);
}

void ClapHost::CloseUi() {
  if (!ui_) return;
  const auto* gui = Extension<clap_plugin_gui_t>(plugin_, CLAP_EXT_GUI);
  if (gui != nullptr) gui->destroy(plugin_);
  ui_ = false;
}

void ClapHost::RunTimers() {
  const auto* timers = Extension<clap_plugin_timer_support_t>(plugin_, CLAP_EXT_TIMER_SUPPORT);
  if (timers == nullptr) return;
  // A copy, because a timer callback may register or unregister timers and so change the list
  // during the loop.
  const std::vector<clap_id> ids = gTimers;
  for (clap_id id : ids) timers->on_timer(plugin_, id);
}

std::pair<std::uint32_t, std::uint32_t> ClapHost::LastResizeRequest() { return gLastResizeRequest; }

}  // namespace veltrano::test
