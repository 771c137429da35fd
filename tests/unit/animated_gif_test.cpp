// The animated GIF: decoded here independently of the writer (blocks, LZW with its widening
// and resetting codes, each frame's rectangle over the last), every frame comes back as it
// went in, with its time; and what a GIF cannot hold is refused.
#include "tools/screenshots/animated_gif.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace dravapp {
namespace {

// A small GIF reader that checks the writer's output, followed by the tests that use it. Decode
// walks the blocks in order, hands each image's joined data to Indices for the LZW part, and
// paints the resulting rectangle onto one running screen that is copied out as a frame. Filled
// supplies repeatable noise with few colours. The tests compare decoded pixels and delays with the
// input, then cover refused input and PPM reading.
struct Decoded {
  int width = 0, height = 0;
  std::vector<RgbImage> frames;  // each as the screen shows it once the frame is drawn
  // In hundredths of a second, one for each graphic control block, in file order.
  std::vector<int> delays_cs;
  bool loops = false;
};

std::vector<std::uint8_t> Indices(const std::string& data, int min_code_size) {
  std::vector<std::vector<std::uint8_t>> table;
  const int clear = 1 << min_code_size, end = clear + 1;
  const auto reset = [&] {
    // The slots for the clear and end codes stay empty, so the first learned entry gets number end
    // + 1.
    table.assign(static_cast<std::size_t>(end + 1), {});
    for (int i = 0; i < clear; ++i) table[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i)};
  };
  reset();
  int bits = min_code_size + 1;
  std::size_t bit = 0;
  std::vector<std::uint8_t> out;
  int previous = -1;
  while (true) {
    int code = 0;
    // Codes are packed lowest bit first and may straddle bytes.
    for (int i = 0; i < bits; ++i, ++bit) {
      if (bit / 8 >= data.size()) throw std::runtime_error("LZW data ends without an end code");
      code |= ((static_cast<std::uint8_t>(data[bit / 8]) >> (bit % 8)) & 1) << i;
    }
    if (code == clear) {
      reset();
      bits = min_code_size + 1;
      // The first code after a clear has no predecessor, so it adds no entry.
      previous = -1;
      continue;
    }
    if (code == end) return out;
    std::vector<std::uint8_t> entry;
    if (code < static_cast<int>(table.size())) {
      entry = table[static_cast<std::size_t>(code)];
      // The new entry is the previous string plus the first index of this one.
      if (previous >= 0) {
        auto added = table[static_cast<std::size_t>(previous)];
        added.push_back(entry[0]);
        table.push_back(added);
      }
    } else {
      // A code may name the very entry about to be added: with code size 2, codes 0 then 6 right
      // after a clear give {0}, then {0, 0}. A higher number is an error.
      if (previous < 0 || code != static_cast<int>(table.size())) throw std::runtime_error("a code not in the table");
      entry = table[static_cast<std::size_t>(previous)];
      entry.push_back(entry[0]);
      table.push_back(entry);
    }
    out.insert(out.end(), entry.begin(), entry.end());
    // With code size 2 the table starts at 6 entries and 3 bits; the eighth entry widens codes to
    // 4 bits. Width stops at 12.
    if (static_cast<int>(table.size()) == 1 << bits && bits < 12) ++bits;
    previous = code;
  }
}

Decoded Decode(const std::string& gif) {
  const auto byte = [&](std::size_t at) {
    if (at >= gif.size()) throw std::runtime_error("the GIF ends early");
    return static_cast<std::uint8_t>(gif[at]);
  };
  const auto word = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
  EXPECT_EQ(gif.substr(0, 6), "GIF89a");
  Decoded d;
  d.width = word(6), d.height = word(8);
  const std::uint8_t packed = byte(10);
  EXPECT_TRUE(packed & 0x80);  // a global colour table
  // The low three bits give the size: 7 means 256 colours, so 768 palette bytes.
  const std::size_t colours = std::size_t{2} << (packed & 7);
  const std::size_t palette = 13;
  std::size_t at = palette + 3 * colours;
  // Kept across frames, so pixels outside a later rectangle keep what earlier frames drew.
  RgbImage screen{d.width, d.height, std::vector<std::uint8_t>(static_cast<std::size_t>(d.width * d.height) * 3, 0)};
  // Joins length-prefixed chunks up to the zero length, and leaves `from` just past it.
  const auto sub_blocks = [&](std::size_t& from) {
    std::string data;
    while (const std::uint8_t size = byte(from)) {
      data += gif.substr(from + 1, size);
      from += 1 + size;
    }
    ++from;
    return data;
  };
  while (byte(at) != 0x3B) {
    if (byte(at) == 0x21) {
      const std::uint8_t label = byte(at + 1);
      at += 2;
      const std::string data = sub_blocks(at);
      // Byte 0 holds flags; the delay follows, low byte first.
      if (label == 0xF9) d.delays_cs.push_back(static_cast<std::uint8_t>(data[1]) | static_cast<std::uint8_t>(data[2]) << 8);
      if (label == 0xFF && data.starts_with("NETSCAPE2.0")) d.loops = true;
      continue;
    }
    EXPECT_EQ(byte(at), 0x2C);
    const int left = word(at + 1), top = word(at + 3), w = word(at + 5), h = word(at + 7);
    EXPECT_EQ(byte(at + 9), 0);  // no local table, not interlaced
    const int min_code_size = byte(at + 10);
    at += 11;
    // This call also moves `at` on to the next block.
    const std::vector<std::uint8_t> indices = Indices(sub_blocks(at), min_code_size);
    EXPECT_EQ(indices.size(), static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::size_t index = indices[static_cast<std::size_t>(y * w + x)];
        EXPECT_LT(index, colours);
        const auto to = static_cast<std::size_t>((top + y) * d.width + left + x) * 3;
        for (std::size_t c = 0; c < 3; ++c) screen.rgb[to + c] = byte(palette + 3 * index + c);
      }
    }
    d.frames.push_back(screen);
  }
  return d;
}

RgbImage Filled(int width, int height, std::uint32_t seed) {
  RgbImage image{width, height, {}};
  std::uint32_t state = seed;
  for (int i = 0; i < width * height; ++i) {
    state = state * 1103515245u + 12345u;
    // Taken from the higher bits, since the low bits of such a generator repeat quickly.
    const auto level = static_cast<std::uint8_t>(((state >> 16) & 3) * 85);  // 16 colours at most: 4 levels, 2 channels
    image.rgb.push_back(level);
    image.rgb.push_back(static_cast<std::uint8_t>(((state >> 20) & 3) * 85));
    image.rgb.push_back(0);
  }
  return image;
}

TEST(AnimatedGif, EveryFrameComesBackWithItsTime) {
  // Noise enough to fill the code table many times, then a frame with one pixel changed, one
  // with none, and one with a band changed.
  const RgbImage noise = Filled(300, 200, 7);
  RgbImage one = noise;
  // Red of the last pixel in row 150. The XOR swaps 0 with 85 and 170 with 255, so the pixel
  // surely changes yet keeps to the same levels.
  one.rgb[(150 * 300 + 299) * 3] ^= 0x55;
  RgbImage band = one;
  for (int y = 20; y < 60; ++y) {
    // Blue was 0 everywhere, so each pixel of rows 20 to 59 changes.
    for (int x = 0; x < 300; ++x) band.rgb[static_cast<std::size_t>(y * 300 + x) * 3 + 2] = 0xAA;
  }
  const std::vector<TimedImage> frames = {{noise, 50}, {one, 2050}, {one, 4000}, {band, 14}};
  const Decoded d = Decode(AnimatedGif(frames));
  EXPECT_EQ(d.width, 300);
  EXPECT_EQ(d.height, 200);
  EXPECT_TRUE(d.loops);
  // 400 needs the delay's second byte, and 14 ms comes out as 1.
  EXPECT_EQ(d.delays_cs, (std::vector<int>{5, 205, 400, 1}));
  // Fatal, because the loop below indexes both lists.
  ASSERT_EQ(d.frames.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(d.frames[i].rgb == frames[i].image.rgb) << "frame " << i;
}

TEST(AnimatedGif, RefusesWhatItCannotHold) {
  EXPECT_THROW(AnimatedGif({}), std::runtime_error);
  EXPECT_THROW(AnimatedGif({{Filled(4, 4, 1), 50}, {Filled(4, 5, 1), 50}}), std::runtime_error);
  RgbImage many{300, 1, {}};
  // Red and green together spell i, giving 300 distinct colours where a GIF table holds 256.
  for (int i = 0; i < 300; ++i) {
    for (int c : {i & 0xFF, i >> 8, 0}) many.rgb.push_back(static_cast<std::uint8_t>(c));
  }
  EXPECT_THROW(AnimatedGif({{many, 50}}), std::runtime_error);
}

TEST(AnimatedGif, ReadsThePpmThatPngtopnmWrites) {
  const RgbImage image = ReadPpm(std::string("P6\n# made by hand\n2 1\n255\n") + "\x01\x02\x03\x04\x05\x06");
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.rgb, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  // Two pixels need six bytes, and only one follows the header.
  EXPECT_THROW(ReadPpm("P6\n2 1\n255\n\x01"), std::runtime_error);
  // P3 is the plain-text variant, refused though its pixel is complete.
  EXPECT_THROW(ReadPpm("P3\n1 1\n255\n1 2 3"), std::runtime_error);
}

}  // namespace
}  // namespace dravapp
