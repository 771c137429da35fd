// The application forms the menu opens, one per applicant kind.
#pragma once

#include "applications/applicant_kind.h"

namespace dravapp {

// Start-up of what the forms rely on: the mouse and the field settings.
void StartForms();

// The form of the ansi, ascii, rip and vga artists, and the form of every other applicant.
void ArtistForm(ApplicantKind kind);
void OtherForm();

// Run the form of `kind`: its screen, every field, the save, the key prompt, the title screen.
void OpenForm(ApplicantKind kind);

}  // namespace dravapp
