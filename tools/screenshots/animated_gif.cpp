// GIF89a, laid out as the format has it: the screen descriptor and one colour table for all
// frames, the loop block, then a control block, an image descriptor and LZW-coded indices for
// each frame.
#include "tools/screenshots/animated_gif.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace dravapp {
namespace {

constexpr int kMostCodeBits = 12;

void PutWord(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

std::uint32_t RgbAt(const RgbImage& image, std::size_t pixel) {
  const std::size_t at = pixel * 3;
  return static_cast<std::uint32_t>(image.rgb[at]) << 16 | static_cast<std::uint32_t>(image.rgb[at + 1]) << 8 |
         image.rgb[at + 2];
}

// Codes of variable width, packed from the lowest bit up, cut into sub-blocks of 255 bytes.
class CodeWriter {
 public:
  void Put(int code, int bits) {
    buffer_ |= static_cast<std::uint32_t>(code) << filled_;
    filled_ += bits;
    while (filled_ >= 8) {
      bytes_ += static_cast<char>(buffer_ & 0xFF);
      buffer_ >>= 8;
      filled_ -= 8;
    }
  }
  std::string Blocks() {
    if (filled_ > 0) bytes_ += static_cast<char>(buffer_ & 0xFF);
    std::string out;
    for (std::size_t at = 0; at < bytes_.size(); at += 255) {
      const std::size_t size = std::min<std::size_t>(255, bytes_.size() - at);
      out += static_cast<char>(size);
      out.append(bytes_, at, size);
    }
    return out + '\0';
  }

 private:
  std::string bytes_;
  std::uint32_t buffer_ = 0;
  int filled_ = 0;
};

// The indices LZW-coded with codes starting one bit wider than the colour table's indices.
std::string Lzw(const std::vector<std::uint8_t>& indices, int min_code_size) {
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  CodeWriter writer;
  std::unordered_map<std::uint32_t, int> table;  // (prefix code << 8 | index) -> code
  int next = end + 1;
  int bits = min_code_size + 1;
  writer.Put(clear, bits);
  int prefix = -1;
  for (const std::uint8_t index : indices) {
    if (prefix < 0) {
      prefix = index;
      continue;
    }
    const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | index;
    const auto found = table.find(key);
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    writer.Put(prefix, bits);
    if (next == 1 << kMostCodeBits) {
      // The table is full: start it afresh.
      writer.Put(clear, bits);
      table.clear();
      next = end + 1;
      bits = min_code_size + 1;
    } else {
      table.emplace(key, next);
      if (next == 1 << bits) ++bits;
      ++next;
    }
    prefix = index;
  }
  if (prefix >= 0) writer.Put(prefix, bits);
  // The decoder widens its codes one code later than the encoder adds to the table.
  if (next == 1 << bits && bits < kMostCodeBits) ++bits;
  writer.Put(end, bits);
  return static_cast<char>(min_code_size) + writer.Blocks();
}

}  // namespace

RgbImage ReadPpm(std::string_view bytes) {
  // Four fields (magic, width, height, levels) apart by white space, then one more byte of it.
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (fields.size() < 4) {
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t')) ++at;
    if (at < bytes.size() && bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < bytes.size() && bytes[at] > ' ') ++at;
    if (start == at) throw std::runtime_error("not a PPM picture: its header ends early");
    fields.emplace_back(bytes.substr(start, at - start));
  }
  ++at;
  if (fields[0] != "P6" || fields[3] != "255") throw std::runtime_error("not a PPM picture of 255 levels (P6)");
  RgbImage image;
  image.width = std::stoi(fields[1]);
  image.height = std::stoi(fields[2]);
  const auto size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
  if (image.width <= 0 || image.height <= 0 || bytes.size() < at + size) {
    throw std::runtime_error("a PPM picture cut short");
  }
  image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  return image;
}

std::string AnimatedGif(const std::vector<TimedImage>& frames) {
  if (frames.empty()) throw std::runtime_error("no frames");
  const int width = frames[0].image.width;
  const int height = frames[0].image.height;
  const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // One colour table, in the order the colours are first met.
  std::map<std::uint32_t, std::uint8_t> index_of;
  std::vector<std::uint32_t> colours;
  for (const auto& frame : frames) {
    if (frame.image.width != width || frame.image.height != height) throw std::runtime_error("frames of different sizes");
    for (std::size_t p = 0; p < pixels; ++p) {
      const std::uint32_t rgb = RgbAt(frame.image, p);
      if (index_of.count(rgb)) continue;
      if (colours.size() == 256) throw std::runtime_error("more than 256 colours");
      index_of.emplace(rgb, static_cast<std::uint8_t>(colours.size()));
      colours.push_back(rgb);
    }
  }
  int table_bits = 1;
  while ((std::size_t{1} << table_bits) < colours.size()) ++table_bits;

  std::string gif = "GIF89a";
  PutWord(gif, width);
  PutWord(gif, height);
  gif += static_cast<char>(0x80 | (table_bits - 1) << 4 | (table_bits - 1));  // a global table, its size
  gif += '\0';  // background colour index
  gif += '\0';  // square pixels
  for (std::size_t i = 0; i < (std::size_t{1} << table_bits); ++i) {
    const std::uint32_t rgb = i < colours.size() ? colours[i] : 0;
    gif += static_cast<char>(rgb >> 16);
    gif += static_cast<char>((rgb >> 8) & 0xFF);
    gif += static_cast<char>(rgb & 0xFF);
  }
  gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // play on in a loop

  const RgbImage* previous = nullptr;
  for (const auto& frame : frames) {
    // The rectangle that changed (all of the first frame; one pixel when none did).
    int left = 0, top = 0, right = width - 1, bottom = height - 1;
    if (previous) {
      left = width, top = height, right = -1, bottom = -1;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const auto p = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
          if (RgbAt(frame.image, p) == RgbAt(*previous, p)) continue;
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
      if (right < 0) left = right = top = bottom = 0;
    }
    const int delay = (frame.shown_ms + 5) / 10;
    gif += std::string("\x21\xF9\x04\x04", 4);  // control block: disposal 1, leave the frame in place
    PutWord(gif, delay);
    gif += std::string("\x00\x00", 2);  // no transparent colour, end of block
    gif += '\x2C';
    PutWord(gif, left);
    PutWord(gif, top);
    PutWord(gif, right - left + 1);
    PutWord(gif, bottom - top + 1);
    gif += '\0';  // no local table, not interlaced
    std::vector<std::uint8_t> indices;
    indices.reserve(static_cast<std::size_t>(right - left + 1) * static_cast<std::size_t>(bottom - top + 1));
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        indices.push_back(index_of.at(RgbAt(
            frame.image, static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x))));
      }
    }
    gif += Lzw(indices, std::max(2, table_bits));
    previous = &frame.image;
  }
  return gif + '\x3B';
}

}  // namespace dravapp
