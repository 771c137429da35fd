// The BIOS keyboard as the program reads it: one character code per read.
#pragma once

#include <chrono>
#include <cstdint>

namespace dravapp {

// True when a key is waiting. Lets arrived input in first; acts on a pending Ctrl-Break.
bool KeyAvailable();
// Block until a key is waiting and read it. An extended key gives 0, then its scan code on the
// next read. Acts on a pending Ctrl-Break.
std::uint8_t ReadKey();
// Drop every keystroke typed and not yet read.
void DiscardTypeAhead();
// Block until any input (a key or the mouse) arrives.
void WaitForInput();

// From now on, no key or click for `limit` ends the next wait for a key (ReadKey, KeyAvailable,
// WaitForInput) with ProgramExit's Idle. The clock starts now; LeaveKeysUnread ends it.
void SetIdleLimit(std::chrono::milliseconds limit);
// From now on, the first wait for a key past `from_now` ends with IdleTimeout (time_up), keys
// or none.
void SetClosingTime(std::chrono::milliseconds from_now);

// From now on no key is read: keys typed stay for the program that runs next. With no key read
// left to act on it, a Ctrl-Break acts at the end of the next wait instead.
void LeaveKeysUnread();

// Ctrl-Break: when it has been pressed, empty the buffer and end the program with "^C" and
// exit code 255. Called by every key read and console write.
void CheckBreak();

}  // namespace dravapp
