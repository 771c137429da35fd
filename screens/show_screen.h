// Bringing a picture onto the display: prepared off-screen, revealed, held.
#pragma once

#include "screens/screen_image.h"
#include "screens/slots.h"

namespace dravapp {

void ShowScreen(const ScreenImage& image, RevealDirection direction);

}  // namespace dravapp
