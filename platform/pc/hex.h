// A number in hexadecimal with leading zeros, for reports and escapes: printf's job without
// printf, which would cost the browser build a fifth of its code.
#pragma once

#include <string>

namespace dravapp {

enum class HexCase : bool { Lower, Upper };

// `value` in at least `digits` hexadecimal digits.
inline std::string Hex(unsigned value, int digits, HexCase letters = HexCase::Upper) {
  const char* symbols = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  for (; value != 0 || digits > 0; value /= 16, --digits) text.insert(text.begin(), symbols[value % 16]);
  return text;
}

}  // namespace dravapp
