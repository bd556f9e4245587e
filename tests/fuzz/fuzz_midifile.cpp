// The Standard MIDI File reader and the chart built from what it reads, on arbitrary
// bytes: either a one-line error naming a byte offset, or events in time order with
// well-formed channel messages, and a chart that stays within its bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/chart_mode.h"
#include "input/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  veltrano::MidiFile file;
  std::string error;
  if (!veltrano::ReadMidiFile(bytes, file, error)) {
    if (error.empty() || error.find('\n') != std::string::npos || error.find(" at byte ") == std::string::npos)
      std::abort();
    return 0;
  }
  std::int64_t last = 0;
  for (const veltrano::MidiFileEvent& e : file.events) {
    if (e.tick < last || e.tick > file.endTick || e.kind == veltrano::MidiFileEvent::Kind::Channel) std::abort();
    last = e.tick;
  }
  // The channel messages come back in time order, well formed, as many as were counted.
  veltrano::MidiChannelReader reader(file);
  std::int64_t tick = 0;
  std::vector<std::uint32_t> messages;
  std::uint64_t count = 0;
  last = -1;
  while (reader.Next(tick, messages)) {
    if (tick <= last || tick > file.endTick || messages.empty()) std::abort();
    last = tick;
    for (std::uint32_t m : messages) {
      const std::uint32_t status = m & 0xFF;
      if (status < 0x80 || status >= 0xF0 || (m & 0x80808000u) != 0) std::abort();
    }
    count += messages.size();
  }
  if (count != file.channelMessages) std::abort();
  veltrano::ChartOptions options;
  for (int c = 0; c < 16; ++c) options.channels[static_cast<size_t>(c)] = c != 9;
  options.minMs = static_cast<int>(size % 200);
  const veltrano::Chart chart = veltrano::BuildChart(file, options);
  if (chart.bars.size() > static_cast<size_t>(veltrano::kMaxChartBars)) std::abort();
  for (size_t i = 1; i < chart.chords.size(); ++i)
    if (chart.chords[i].start < chart.chords[i - 1].start) std::abort();
  veltrano::ChartText(chart);
  veltrano::ChartJsonLines(chart);
  return 0;
}
