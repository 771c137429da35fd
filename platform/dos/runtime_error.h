// The run-time error report that ends the program when a file operation fails.
#pragma once

#include <cstdint>
#include <string>

namespace dravapp {

// Where in the program an operation sits, as a real-mode segment:offset code address.
struct CodeAddress {
  std::uint16_t segment;
  std::uint16_t offset;
};

// "Runtime error N at SSSS:OOOO." (no line ending: whoever shows it ends the line).
std::string RunTimeErrorReport(int error, CodeAddress at);

// End the program now with exit code `error` and the report; the screen is left as it is.
[[noreturn]] void RunTimeError(int error, CodeAddress at);

}  // namespace dravapp
