// The page as text.
#include "platform/browser/page_text.h"

#include "platform/pc/cp437.h"

namespace dravapp {

std::string PageText(const TextPage& page) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    std::string cp437;
    for (int column = 1; column <= kColumns; ++column) {
      const std::uint8_t ch = page.At(column, row).ch;
      cp437 += static_cast<char>(ch == 0 ? ' ' : ch);  // code 0 shows as a blank
    }
    cp437.erase(cp437.find_last_not_of(' ') + 1);
    text += Cp437ToUtf8(cp437);
    if (row < kRows) text += '\n';
  }
  return text;
}

}  // namespace dravapp
