// BinaryText with a SAUCE 00 record, laid out field by field as the SAUCE standard gives it.
#include "tools/screenshots/binary_text.h"

#include <algorithm>
#include <cstdint>

namespace dravapp {
namespace {

constexpr std::uint8_t kEndOfFile = 0x1A;
constexpr std::uint8_t kDataTypeBinaryText = 5;
constexpr std::uint8_t kNineDotLetters = 0x04;  // TFlags bits 1-2 = 10b; bit 0 (iCE colours) off
constexpr std::string_view kFont = "IBM VGA";

void PutText(std::string& out, std::string_view text, std::size_t width, char pad) {
  const std::size_t kept = std::min(text.size(), width);
  out.append(text.substr(0, kept));
  out.append(width - kept, pad);
}

void PutLittleEndian32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string BinaryTextWithSauce(const TextPage& page, const SauceText& text) {
  std::string out;
  out.reserve(page.cells.size() * 2 + 1 + kSauceRecordSize);
  for (const Cell& cell : page.cells) {
    out += static_cast<char>(cell.ch);
    out += static_cast<char>(cell.attr);
  }
  const auto data_size = static_cast<std::uint32_t>(out.size());
  out += static_cast<char>(kEndOfFile);

  out += "SAUCE00";
  PutText(out, text.title, 35, ' ');
  PutText(out, text.author, 20, ' ');
  PutText(out, text.group, 20, ' ');
  PutText(out, "", 8, ' ');  // no date: the same page gives the same bytes whenever it is made
  PutLittleEndian32(out, data_size);
  out += static_cast<char>(kDataTypeBinaryText);
  out += static_cast<char>(kColumns / 2);  // BinaryText keeps its width, halved, in FileType
  out.append(8, '\0');                     // TInfo1-4: unused by BinaryText
  out += '\0';                             // no comment lines
  out += static_cast<char>(kNineDotLetters);
  PutText(out, kFont, 22, '\0');
  return out;
}

}  // namespace dravapp
