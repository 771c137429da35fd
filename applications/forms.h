// The application forms the menu opens, one per applicant kind.
#pragma once

#include <cstddef>

#include "applications/applicant_kind.h"

namespace dravapp {

// Start-up of what the forms rely on: the mouse and the field settings.
void StartForms();

// The most bytes one application from the forms can add to a file: every field filled to its
// width, after the two empty lines an append begins with.
std::size_t LongestApplicationBytes();

// The form of the ansi, ascii, rip and vga artists, and the form of every other applicant.
void ArtistForm(ApplicantKind kind);
void OtherForm();

// Run the form of `kind`: its screen, every field, the save, the key prompt, the title screen.
void OpenForm(ApplicantKind kind);

}  // namespace dravapp
