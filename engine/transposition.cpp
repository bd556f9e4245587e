/*
 * Maps concert pitch to written pitch through two parallel tables, one in semitones for notes and
 * one in fifths for keys. Both must describe the same interval, or the written notes would not fit
 * the written key. The marks and ids are separate tables over the same enum, and parsing an id
 * searches the id table instead of keeping its own. Concert leaves notes and key unchanged.
 */
#include "engine/transposition.h"

namespace veltrano {
namespace {

// Steps round the circle of fifths from the concert key to the written one.
int WrittenFifths(Transposition transposition) {
  // A fifth is 7 semitones, so these agree with WrittenSemitones modulo 12: 2 fifths are 14,
  // giving 2, and 3 fifths are 21, giving 9.
  switch (transposition) {
    case Transposition::Bb: return 2;
    case Transposition::Eb: return 3;
    case Transposition::F: return 1;
    case Transposition::Concert: break;
  }
  return 0;
}

}  // namespace

int WrittenSemitones(Transposition transposition) {
  switch (transposition) {
    case Transposition::Bb: return 2;
    case Transposition::Eb: return 9;
    case Transposition::F: return 7;
    case Transposition::Concert: break;
  }
  return 0;
}

std::set<int> WrittenNotes(const std::set<int>& sounding, Transposition transposition) {
  const int shift = WrittenSemitones(transposition);
  if (shift == 0) return sounding;
  std::set<int> written;
  for (int note : sounding)
    if (note + shift <= 127) written.insert(note + shift);
  return written;
}

const KeyInfo* WrittenKey(const KeyInfo* concert, Transposition transposition) {
  if (concert == nullptr || transposition == Transposition::Concert) return concert;
  // Each fifth upwards adds a sharp or removes a flat. C-sharp major for Bb gives 7 + 2 = 9, and 9
  // - 12 = -3 is E-flat major.
  int accidentals = concert->accidentals + WrittenFifths(transposition);
  if (accidentals > 7) accidentals -= 12;
  if (accidentals < -7) accidentals += 12;
  for (const KeyInfo& key : KeyList())
    if (key.minor == concert->minor && key.accidentals == accidentals) return &key;
  // Without a key of that mode and signature in the list, the concert key stands in.
  return concert;
}

std::string TranspositionMark(Transposition transposition) {
  switch (transposition) {
    case Transposition::Bb: return "B\u266d";
    case Transposition::Eb: return "E\u266d";
    case Transposition::F: return "F";
    case Transposition::Concert: break;
  }
  return "";
}

std::string_view TranspositionId(Transposition transposition) {
  switch (transposition) {
    case Transposition::Bb: return "Bb";
    case Transposition::Eb: return "Eb";
    case Transposition::F: return "F";
    case Transposition::Concert: break;
  }
  return "concert";
}

std::optional<Transposition> TranspositionFromId(std::string_view id) {
  // The match is exact and case-sensitive, so "bb" gives no value.
  for (Transposition t : {Transposition::Concert, Transposition::Bb, Transposition::Eb, Transposition::F})
    if (id == TranspositionId(t)) return t;
  return std::nullopt;
}

}  // namespace veltrano
