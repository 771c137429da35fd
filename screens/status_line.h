// The centred, bracketed one-line message of the menu and the forms.
#pragma once

#include <string_view>

namespace dravapp {

void StatusLine(std::string_view text, int row);

}  // namespace dravapp
