// The folder the applications go to, when it is not the one the program was started in.
#pragma once

#include <string>

namespace dravapp {

// Make `path` the current folder, once it is known to be a folder this program may write in.
// Empty when done; else what is wrong with it, to follow the folder's name in a message
// ("does not exist", "is not a folder", "cannot be written: ...").
std::string EnterFolder(const std::string& path);

}  // namespace dravapp
