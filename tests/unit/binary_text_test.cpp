// BinaryText with SAUCE: the cells as they are, then the record's fields at their offsets.
#include "tools/screenshots/binary_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace dravapp {
namespace {

// Checks the byte string BinaryTextWithSauce makes from a page: two bytes a cell, one 1Ah byte,
// then the record. The constant is where the cells end, 80 * 25 * 2 = 4000, so the record starts
// at 4001. The first test checks the order of the parts; the others cut the record off there and
// read it by offset.
constexpr std::size_t kCellBytes = kColumns * kRows * 2;

std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  // The last byte goes in first and so ends up highest: A0 0F 00 00 gives 0FA0h, 4000. Without the
  // cast a signed char of A0h would widen to a negative number and set the upper bits.
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

TEST(BinaryText, CellsThenEndOfFileThenSauce) {
  TextPage page;
  page.At(1, 1) = Cell{0xDB, MakeAttribute(Yellow, Blue, true)};
  page.At(80, 25) = Cell{0x00, 0x00};
  const std::string bytes = BinaryTextWithSauce(page, {"a title", "someone", "a group"});

  ASSERT_EQ(bytes.size(), kCellBytes + 1 + kSauceRecordSize);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), 0xDB);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[1]), 0x9E);
  EXPECT_EQ(bytes.substr(2, 2), std::string("\x20\x07", 2));  // a cell never written: light grey blank
  // The explicit length keeps the zero bytes; a plain literal would end at the first.
  EXPECT_EQ(bytes.substr(kCellBytes - 2, 2), std::string("\0\0", 2));
  EXPECT_EQ(bytes[kCellBytes], '\x1A');
}

// Each field of the record: its offset in the record, its size and what it holds.
struct SauceField {
  const char* name;
  std::size_t offset;
  std::size_t size;
  std::string bytes;
};

TEST(BinaryText, SauceRecordFields) {
  const std::string bytes = BinaryTextWithSauce(TextPage{}, {"the title and the menu", "dravapp", "dravlens tovask"});
  const std::string record = bytes.substr(kCellBytes + 1);
  const SauceField fields[] = {
      {"ID and version", 0, 7, "SAUCE00"},
      {"Title", 7, 35, "the title and the menu" + std::string(13, ' ')},
      {"Author", 42, 20, "dravapp" + std::string(13, ' ')},
      {"Group", 62, 20, "dravlens tovask" + std::string(5, ' ')},
      {"Date", 82, 8, std::string(8, ' ')},
      {"DataType: BinaryText", 94, 1, "\x05"},
      {"FileType: width / 2", 95, 1, "\x28"},
      {"TInfo1-4", 96, 8, std::string(8, '\0')},
      {"Comments", 104, 1, std::string(1, '\0')},
      {"TFlags: 9-dot letters, blink", 105, 1, "\x04"},
      {"TInfoS: font", 106, 22, "IBM VGA" + std::string(15, '\0')},
  };
  for (const SauceField& field : fields) EXPECT_EQ(record.substr(field.offset, field.size), field.bytes) << field.name;
  // Counts the cells alone, without the 1Ah byte and the record.
  EXPECT_EQ(LittleEndian(record, 90, 4), kCellBytes) << "FileSize";
}

TEST(BinaryText, LongTextsAreCutToTheirFields) {
  const std::string long_text(40, 'x');
  const std::string record = BinaryTextWithSauce(TextPage{}, {long_text, long_text, long_text}).substr(kCellBytes + 1);
  ASSERT_EQ(record.size(), kSauceRecordSize);
  // The three text fields lie side by side, 35 + 20 + 20 = 75, and 40 letters overfill each of
  // them.
  EXPECT_EQ(record.substr(7, 75), std::string(75, 'x'));
  EXPECT_EQ(record.substr(82, 8), std::string(8, ' '));
}

}  // namespace
}  // namespace dravapp
