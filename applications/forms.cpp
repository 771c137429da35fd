// Application forms. The forms themselves arrive with the field editor; until then Enter on a
// menu item comes straight back to the menu.
#include "applications/forms.h"

namespace dravapp {

void StartForms() {}

void OpenForm(ApplicantKind) {}

}  // namespace dravapp
