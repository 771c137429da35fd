// What the applicant applies as, in menu order, and the answers a form collects.
#pragma once

#include <string>
#include <vector>

namespace dravapp {

enum class ApplicantKind { AnsiArtist, AsciiArtist, RipArtist, VgaArtist, OtherApplicant, Count };
inline constexpr int kApplicantKinds = static_cast<int>(ApplicantKind::Count);

// A text of the program: up to 255 code page 437 characters, one byte each.
using Text = std::string;

// One answer per form field, in the order the form edits them: 14 for the artist kinds
// (handle, first name, years drawing, past groups, present groups, editor used, favourite
// artist, six abbreviations, e-mail address), 11 for the other kind (handle, first name, past
// groups, present groups, e-mail address, six comment lines).
using Answers = std::vector<Text>;
inline constexpr int kArtistAnswers = 14;
inline constexpr int kOtherAnswers = 11;

}  // namespace dravapp
