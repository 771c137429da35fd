// The main menu: one row of applicant kinds, picked with Left, Right and Enter.
#pragma once

#include "applications/applicant_kind.h"

namespace dravapp {

// The kind the menu has selected; it lasts for the whole run.
extern ApplicantKind selected_kind;

void MainMenu();
void DrawMenuItems();
void HighlightItem(ApplicantKind kind);

}  // namespace dravapp
