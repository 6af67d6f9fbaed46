// How a read or a look-up ended, beside what it got: the one outcome every call of the reader
// gives, so that a failing device never passes for a short file and no caller has to find out
// afterwards what its calls met.
#ifndef D88CUT_D88_OUTCOME_H_
#define D88CUT_D88_OUTCOME_H_

#include <cstdint>

namespace d88 {

// With all it asked for, at the end of what the dump holds (a sector missing or short, the end of
// the file), or cut short by a failed read or by memory running out. In order of weight: a call
// that met several ends with the heaviest.
enum class Outcome : std::uint8_t { kWhole, kEnd, kReadFailed, kOutOfMemory };

// Whether the outcome is a failure, as against all or the end of what there is.
constexpr bool Failed(Outcome outcome) {
  return outcome == Outcome::kReadFailed || outcome == Outcome::kOutOfMemory;
}

constexpr Outcome Heavier(Outcome a, Outcome b) {
  return a < b ? b : a;
}

// The outcome of a call that got all it asked for or not, by `whole`, unless what it met on the
// way (`met`) was a failure: then that. The end that a step met is no end of the call's own.
constexpr Outcome Ended(bool whole, Outcome met) {
  if (Failed(met)) {
    return met;
  }
  return whole ? Outcome::kWhole : Outcome::kEnd;
}

// Where a failure a step met is kept until the call that made the step answers.
inline void Note(Outcome& met, Outcome step) {
  met = Heavier(met, step);
}

}  // namespace d88

#endif  // D88CUT_D88_OUTCOME_H_
