// The application forms: the kind's screen, every field in order, the save or the refusal,
// the key prompt, and the title screen again.
#include "applications/forms.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "applications/application_file.h"
#include "applications/field_editor.h"
#include "applications/field_settings.h"
#include "applications/key_code.h"
#include "applications/key_prompt.h"
#include "screens/show_screen.h"
#include "screens/status_line.h"

namespace dravapp {

namespace {

// Where each answer is edited, in edit order. Every field ends at column 78.
struct FormField {
  int row;
  int column;
  int width;
};

constexpr auto kArtistFields = std::to_array<FormField>({
    {3, 27, 52}, {4, 27, 52}, {5, 27, 52}, {6, 27, 52}, {7, 27, 52}, {8, 27, 52}, {9, 27, 52},
    {14, 10, 69}, {15, 10, 69}, {16, 10, 69}, {17, 10, 69}, {18, 10, 69}, {19, 10, 69},
    {21, 19, 60},
});
static_assert(kArtistFields.size() == kArtistAnswers);

// The ascii screen's colons stand one column further right, and so do its first seven fields.
constexpr auto kAsciiFields = std::to_array<FormField>({
    {3, 28, 51}, {4, 28, 51}, {5, 28, 51}, {6, 28, 51}, {7, 28, 51}, {8, 28, 51}, {9, 28, 51},
    {14, 10, 69}, {15, 10, 69}, {16, 10, 69}, {17, 10, 69}, {18, 10, 69}, {19, 10, 69},
    {21, 19, 60},
});
static_assert(kAsciiFields.size() == kArtistAnswers);

constexpr auto kOtherFields = std::to_array<FormField>({
    {3, 27, 52}, {4, 27, 52}, {5, 27, 52}, {6, 27, 52}, {7, 27, 52},
    {12, 3, 76}, {13, 3, 76}, {14, 3, 76}, {15, 3, 76}, {16, 3, 76}, {17, 3, 76},
});
static_assert(kOtherFields.size() == kOtherAnswers);

constexpr int kRefusalRow = 23;
constexpr std::string_view kRefusal = "application file not saved due to unidentified handle field";
constexpr int kPromptColumn = 25;
constexpr int kPromptRow = 25;
// Only the handle's first eight characters make the file name, so only they count.
constexpr std::size_t kHandleNameChars = 8;

template <std::size_t N>
void RunForm(ApplicantKind kind, const ScreenImage& screen, RevealDirection reveal, const std::array<FormField, N>& fields) {
  ShowScreen(screen, reveal);
  Answers answers(N);
  for (std::size_t i = 0; i < N; ++i) EditField(fields[i].column, fields[i].row, fields[i].width, answers[i]);
  if (answers.front().substr(0, kHandleNameChars).empty()) {
    StatusLine(kRefusal, kRefusalRow);
  } else {
    WriteApplication(kind, answers);
  }
  KeyPrompt(kPromptColumn, kPromptRow);
  ShowScreen(TitleScreen, RevealRising);
}

// An application of `kind` with every field filled to its width.
template <std::size_t N>
std::size_t FullApplicationBytes(ApplicantKind kind, const std::array<FormField, N>& fields) {
  Answers answers;
  for (const FormField& field : fields) answers.emplace_back(static_cast<std::size_t>(field.width), 'x');
  return ApplicationRecord(kind, answers).size();
}

}  // namespace

std::size_t LongestApplicationBytes() {
  std::size_t longest = FullApplicationBytes(ApplicantKind::OtherApplicant, kOtherFields);
  for (const ApplicantKind kind : {ApplicantKind::AnsiArtist, ApplicantKind::RipArtist, ApplicantKind::VgaArtist})
    longest = std::max(longest, FullApplicationBytes(kind, kArtistFields));
  longest = std::max(longest, FullApplicationBytes(ApplicantKind::AsciiArtist, kAsciiFields));
  return longest + kSeparatorBytes;
}

void StartForms() {
  ProbeMouse();
  FillFieldSettings();
}

void ArtistForm(ApplicantKind kind) {
  if (kind == ApplicantKind::AsciiArtist) {
    RunForm(kind, AsciiFormScreen, RevealDropping, kAsciiFields);
  } else {
    RunForm(kind, ArtistFormScreen, RevealRising, kArtistFields);
  }
}

void OtherForm() { RunForm(ApplicantKind::OtherApplicant, OtherFormScreen, RevealRising, kOtherFields); }

void OpenForm(ApplicantKind kind) {
  if (kind == ApplicantKind::OtherApplicant) {
    OtherForm();
  } else {
    ArtistForm(kind);
  }
}

}  // namespace dravapp
