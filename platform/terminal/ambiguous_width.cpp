// The ambiguous-width probe: a full block (U+2588) at row 2, column 1, then a cursor report.
#include "platform/terminal/ambiguous_width.h"

namespace dravapp {

namespace {

constexpr int kRow = 2;

}  // namespace

std::string_view AmbiguousWidthProbe() { return "\x1b[2;1H\xe2\x96\x88\x1b[6n\x1b[2;1H\x1b[K"; }

bool IsAmbiguousWidthAnswer(int row) { return row == kRow; }

WidthVerdict VerdictOf(int row, int column) {
  if (!IsAmbiguousWidthAnswer(row)) return WidthVerdict::Unknown;
  if (column >= 4) return WidthVerdict::NoUtf8;
  return column == 3 ? WidthVerdict::Wide : WidthVerdict::Narrow;
}

}  // namespace dravapp
