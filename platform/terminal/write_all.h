// Writing to the terminal in whole: through short writes and interruptions.
#pragma once

#include <cstddef>
#include <string_view>

namespace dravapp {

// write() and nothing else, so the crash restore of a signal handler can use it too. Gives up
// quietly when the terminal refuses (it has gone).
void WriteAll(int fd, const char* bytes, std::size_t size);

// To the terminal on stdout.
void WriteOut(std::string_view bytes);

}  // namespace dravapp
