// Strings of the terminal's terminfo entry, read while it is the current one.
#pragma once

#include <string>

namespace dravapp::terminfo {

// The capability `name`, or empty when the terminal lacks it; delays ($<5>) removed, since
// these strings are written as they are.
std::string String(const char* name);

}  // namespace dravapp::terminfo
