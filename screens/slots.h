// Screen slots: off-screen copies of the text page with the cursor, and their reveal.
#pragma once

namespace dravapp {

inline constexpr int kFirstSlot = 1;
inline constexpr int kLastSlot = 10;

enum RevealDirection { RevealRising = 0, RevealDropping = 1 };

// Refused slot numbers and empty slots are ignored silently.
void CaptureScreen(int slot);
void RestoreSlot(int slot);
void FreeSlot(int slot);
void RevealSlot(int slot, RevealDirection direction);

// How many text rows the display has, taken once at start-up.
void DetectScreenRows();
int ScreenRows();

}  // namespace dravapp
