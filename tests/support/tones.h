// Test sound: notes struck together, each with harmonics falling off like a string's.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

namespace veltrano::test {

// `seconds` of the MIDI notes struck together at `rate`, `cents` off A = 440 Hz, decaying
// like a string; `level` is the sum's peak, roughly; each harmonic `partials` of the one
// below it.
inline std::vector<float> StruckChord(const std::vector<int>& notes, double rate, double seconds, double cents = 0,
                                      double level = 0.3, double decay = 1.5, double partials = 0.6) {
  std::vector<float> out(static_cast<size_t>(seconds * rate));
  for (int n : notes) {
    const double hz = 440.0 * std::pow(2.0, (n - 69 + cents / 100.0) / 12.0);
    for (size_t i = 0; i < out.size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      double v = 0;
      for (int h = 1; h <= 8; ++h)
        if (hz * h < rate / 2) v += std::pow(partials, h - 1) * std::sin(2 * std::numbers::pi * hz * h * t);
      out[i] += static_cast<float>(level / static_cast<double>(notes.size()) * std::exp(-decay * t) * v);
    }
  }
  return out;
}

}  // namespace veltrano::test
