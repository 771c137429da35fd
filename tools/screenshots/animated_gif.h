// An animated GIF of pictures that each stand for a time: what the README shows moving. Every
// frame is stored as the part that changed since the one before, kept where it is (disposal
// "do not dispose"), and the whole plays on in a loop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dravapp {

// Pixels as RGB triples, row after row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

struct TimedImage {
  RgbImage image;
  int shown_ms;  // how long the frame stands, kept to the GIF's hundredths of a second
};

// Reads a binary PPM (P6, 255 levels), as pngtopnm writes it. Throws std::runtime_error.
RgbImage ReadPpm(std::string_view bytes);

// The GIF file. Every frame must be as big as the first, and all of them together hold at most
// 256 colours. Throws std::runtime_error otherwise.
std::string AnimatedGif(const std::vector<TimedImage>& frames);

}  // namespace dravapp
