// Timed waits and the speaker.
#include "platform/pc/timer.h"

#include "platform/pc/keyboard.h"
#include "platform/pc/pc.h"

namespace dravapp {

void Delay(std::chrono::milliseconds duration) {
  Pc& pc = ThePc();
  // Presented before waiting, so the latest page stays visible for the whole delay.
  pc.host->Present(pc.page, pc.cursor);
  pc.host->WaitUntil(pc.host->Now() + duration, pc.input);
  // With keys left unread, this wait is where a Ctrl-Break gets noticed.
  if (pc.keys_left_unread) CheckBreak();
}

void ToneOn(int tone_hz) { ThePc().host->ToneOn(tone_hz); }
void ToneOff() { ThePc().host->ToneOff(); }

}  // namespace dravapp
