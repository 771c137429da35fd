// Waiting and the PC speaker.
#pragma once

#include <chrono>

namespace dravapp {

// Wait `duration`; the page is on screen meanwhile and input keeps arriving.
void Delay(std::chrono::milliseconds duration);

void ToneOn(int tone_hz);
void ToneOff();

}  // namespace dravapp
