// Tables indexed by an enumeration, complete by construction. An enumeration that indexes a
// table ends in `Count`; each row names the value it belongs to, and the table is built by
// OneRowPerValue, so a kind added without its row, a row left out, doubled or out of place
// fails to build (a std::array<Row, N> would pad a short list with zeros instead).
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace dravapp {

// Not constexpr, and never defined: reached while a table is built, it stops the build with its
// name in the compiler's message.
void RowStandsOutOfItsEnumerationsOrder();

template <typename Enum>
inline constexpr std::size_t kCountOf = static_cast<std::size_t>(Enum::Count);

// `rows` (built with std::to_array, so the initialiser decides the length), checked to hold
// one row per value of the enumeration of the member `Key`, in the enumeration's order.
template <auto Key, typename Row, std::size_t N>
consteval std::array<Row, N> OneRowPerValue(const std::array<Row, N>& rows) {
  using Enum = std::remove_cvref_t<decltype(std::declval<const Row&>().*Key)>;
  static_assert(N == kCountOf<Enum>, "the table needs one row per value of its enumeration");
  for (std::size_t i = 0; i < N; ++i) {
    if (rows[i].*Key != static_cast<Enum>(i)) RowStandsOutOfItsEnumerationsOrder();
  }
  return rows;
}

}  // namespace dravapp
