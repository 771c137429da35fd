// A table keyed by an enumeration builds only when complete: each TABLE_* case below but the
// first must fail to compile, with the reason in the compiler's message.
#include <string_view>

#include "platform/pc/tables.h"

namespace dravapp {

enum class Kind { First, Second, Third, Count };
struct Row {
  Kind kind;
  std::string_view name;
};

#if defined(TABLE_COMPLETE)
constexpr auto kTable = OneRowPerValue<&Row::kind>(std::to_array<Row>({{Kind::First, "a"}, {Kind::Second, "b"}, {Kind::Third, "c"}}));
#elif defined(TABLE_ROW_MISSING)
constexpr auto kTable = OneRowPerValue<&Row::kind>(std::to_array<Row>({{Kind::First, "a"}, {Kind::Second, "b"}}));
#elif defined(TABLE_ROW_TOO_MANY)
constexpr auto kTable = OneRowPerValue<&Row::kind>(
    std::to_array<Row>({{Kind::First, "a"}, {Kind::Second, "b"}, {Kind::Third, "c"}, {Kind::Third, "d"}}));
#elif defined(TABLE_ROW_DOUBLED)
constexpr auto kTable = OneRowPerValue<&Row::kind>(std::to_array<Row>({{Kind::First, "a"}, {Kind::First, "b"}, {Kind::Third, "c"}}));
#elif defined(TABLE_ROWS_SWAPPED)
constexpr auto kTable = OneRowPerValue<&Row::kind>(std::to_array<Row>({{Kind::First, "a"}, {Kind::Third, "c"}, {Kind::Second, "b"}}));
#endif
static_assert(kTable[2].name == "c");

}  // namespace dravapp
