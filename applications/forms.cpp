// Application forms. The forms themselves arrive with the field editor; until then Enter on a
// menu item comes straight back to the menu.
#include "applications/forms.h"

#include "applications/field_settings.h"
#include "applications/key_code.h"

namespace dravapp {

void StartForms() {
  ProbeMouse();
  FillFieldSettings();
}

void OpenForm(ApplicantKind) {}

}  // namespace dravapp
