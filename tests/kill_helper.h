// What each platform's half of the kill helper (kill_helper_posix.cpp, kill_helper_windows.cpp)
// gives its shared main (kill_helper.cpp).
#ifndef D88CUT_TESTS_KILL_HELPER_H_
#define D88CUT_TESTS_KILL_HELPER_H_

namespace kill_helper {

// Puts the end of the run (`signal`) into the system-call table at the `nth` moment: null for
// the middle of a write, else "open" or "place" (POSIX only).
void Intercept(int nth, int signal, const char* moment);

}  // namespace kill_helper

#endif  // D88CUT_TESTS_KILL_HELPER_H_
