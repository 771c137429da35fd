// The field editor's settings: one record for the whole run, filled at start-up.
#pragma once

#include <array>
#include <cstdint>

namespace dravapp {

struct FieldSettings {
  std::uint8_t pad_char = 0;
  bool escape_allowed = false;
  bool beep_on_refused = false;
  bool insert_at_start = false;
  bool cursor_at_start = false;  // false: the cursor starts just after the existing text
  bool clear_on_first_key = false;
  std::uint8_t field_attribute = 0;
  std::array<std::uint8_t, 2> terminators{};
};

extern FieldSettings field_settings;

// Fill `field_settings`; the field colours follow the display kind.
void FillFieldSettings();

}  // namespace dravapp
