// The centred, bracketed one-line message of the menu and the forms.
#pragma once

#include "applications/applicant_kind.h"

namespace dravapp {

void StatusLine(const Text& text, int row);

}  // namespace dravapp
