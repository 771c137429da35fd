// ShowScreen: the new picture is decoded onto the cleared page and captured, the old screen is
// put back at once, then the picture is revealed over it and held.
#include "screens/show_screen.h"

#include <chrono>

#include "platform/pc/console.h"
#include "platform/pc/timer.h"
#include "screens/crunched.h"

namespace dravapp {

namespace {
constexpr std::chrono::milliseconds kHold{2000};
constexpr int kNewPictureSlot = 1;
constexpr int kOldScreenSlot = 2;
}  // namespace

void ShowScreen(const ScreenImage& image, RevealDirection direction) {
  CaptureScreen(kOldScreenSlot);
  ClearPage();
  DecodeCrunched(image.bytes, image.length, VisiblePage());
  CaptureScreen(kNewPictureSlot);
  RestoreSlot(kOldScreenSlot);
  FreeSlot(kOldScreenSlot);
  RevealSlot(kNewPictureSlot, direction);
  FreeSlot(kNewPictureSlot);
  Delay(kHold);
}

}  // namespace dravapp
