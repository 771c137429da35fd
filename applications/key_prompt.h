// The spinning "press a key" line that ends a form.
#pragma once

namespace dravapp {

// Spin at (column, row) until a key is pressed; the key's first code is consumed.
void KeyPrompt(int column, int row);

}  // namespace dravapp
