// The field settings, fixed for the run once the display kind is known.
#include "applications/field_settings.h"

#include "applications/key_code.h"
#include "platform/pc/console.h"

namespace dravapp {

// Holds the one settings record, zero and false throughout until StartForms calls
// FillFieldSettings, so that call must come before a field is edited.
FieldSettings field_settings;

namespace {
constexpr std::uint8_t kMiddleDot = 250;
constexpr std::uint8_t kEnter = keys::Enter.ch;
constexpr std::uint8_t kColourFieldAttribute = MakeAttribute(White, Black);
constexpr std::uint8_t kMonochromeFieldAttribute = MakeAttribute(Black, LightGrey);
}  // namespace

void FillFieldSettings() {
  // The whole record is replaced, so a repeated call keeps nothing old. Only the attribute varies:
  // black on light grey for Monochrome, white on black otherwise.
  field_settings = FieldSettings{
      .pad_char = kMiddleDot,
      .escape_allowed = true,
      .beep_on_refused = true,
      .insert_at_start = false,
      .cursor_at_start = false,
      .clear_on_first_key = false,
      .field_attribute =
          Display() == DisplayKind::Monochrome ? kMonochromeFieldAttribute : kColourFieldAttribute,
      .terminators = {kEnter, kLeftButton},
  };
}

}  // namespace dravapp
