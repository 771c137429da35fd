// The five built-in pictures, stored crunched and decoded at each showing.
#pragma once

#include <cstdint>

namespace dravapp {

struct ScreenImage {
  const std::uint8_t* bytes;
  std::uint16_t length;
};

// Generated at build time from screens/art/ by the crunch tool.
extern const ScreenImage TitleScreen;
extern const ScreenImage ArtistFormScreen;
extern const ScreenImage AsciiFormScreen;
extern const ScreenImage OtherFormScreen;
extern const ScreenImage ClosingScreen;

}  // namespace dravapp
