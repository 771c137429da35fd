// The single-line field editor the forms call once per answer.
#pragma once

#include "applications/applicant_kind.h"

namespace dravapp {

// Edit `text` in the field of `width` cells (at least 1) whose first cell is at (x, y), until
// Enter or a left click accepts it or Escape or a right click leaves it unchanged. The field is
// redrawn from the resulting text and the cursor put back as it was.
void EditField(int x, int y, int width, Text& text);

}  // namespace dravapp
