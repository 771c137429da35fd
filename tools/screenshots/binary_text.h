// A text page as a BinaryText file: the raw character and attribute cells, 160 bytes a row,
// then the SAUCE record with which the art scene's viewers (ansilove among them) read it.
#pragma once

#include <string>
#include <string_view>

#include "platform/pc/text_page.h"

namespace dravapp {

struct SauceText {
  std::string_view title;   // cut to 35 characters
  std::string_view author;  // cut to 20
  std::string_view group;   // cut to 20
};

inline constexpr std::size_t kSauceRecordSize = 128;

// The page's cells, an end-of-file mark (1Ah) and the SAUCE record: BinaryText 80 columns wide,
// 9-dot letters, blink (not bright backgrounds), the IBM VGA font.
std::string BinaryTextWithSauce(const TextPage& page, const SauceText& text);

}  // namespace dravapp
