// Cursor shapes as scan lines: colour cells are 8 lines high, monochrome cells 14.
#include "screens/cursor_shape.h"

#include "platform/pc/console.h"

namespace dravapp {

namespace {

ScanLines LinesOf(CursorShape shape, DisplayKind display) {
  const bool mono = display == DisplayKind::Monochrome;
  switch (shape) {
    case CursorShape::Hidden: return {0, 0};
    case CursorShape::Underline: return mono ? ScanLines{12, 13} : ScanLines{6, 7};
    case CursorShape::HalfBlock: return mono ? ScanLines{8, 13} : ScanLines{4, 7};
  }
  return {0, 0};
}

}  // namespace

void SetCursor(CursorShape shape) { SetCursorShape(LinesOf(shape, Display())); }

}  // namespace dravapp
