// Writing to the terminal in whole: through short writes, interruptions and a tty an earlier
// program left non-blocking.
#pragma once

#include <cstddef>
#include <string_view>

namespace dravapp {

// write() and poll() and nothing else, so the crash restore of a signal handler can use it
// too. Where the tty is non-blocking and full it waits until it takes more. Gives up quietly
// when the terminal refuses (it has gone).
void WriteAll(int fd, const char* bytes, std::size_t size);

// To the terminal on stdout.
void WriteOut(std::string_view bytes);

}  // namespace dravapp
