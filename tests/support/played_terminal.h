// A terminal of the tests' own that plays what the program writes and answers its questions as
// xterm, st, Alacritty 0.11, mlterm, rxvt-unicode and kitty do, or not at all: the palette (its
// queries, its sets, one sequence of several colours or each alone, the resets), the cursor's
// style, synchronized output, status and cursor reports, the width of a full block.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravapp::testing {

using Rgb = std::uint32_t;

// How a terminal meets the program's questions.
struct Kind {
  const char* name;
  bool status = true;   // answers ESC [ 5 n
  bool palette = true;  // answers OSC 4 queries
  bool sets = true;     // takes OSC 4 colours
  enum Several { Each, FirstOnly, Dropped } several = Each;  // an OSC 4 of several colours
  bool resets = true;   // takes OSC 104
  bool style = true;    // answers DECRQSS for the cursor style
  bool synchronized = false;  // has mode 2026
  bool cursor = true;         // reports the cursor
  bool late = false;          // tells a colour as it is when it gets round to answering (Alacritty)
  bool lone_escape = false;   // ends a colour's answer with a lone ESC (rxvt-unicode)
  int block_cells = 1;        // the cells a full block (U+2588) takes
};

inline const Kind kXterm{.name = "xterm"};
inline const Kind kSt{.name = "st", .status = false, .several = Kind::FirstOnly, .style = false};
inline const Kind kAlacritty{.name = "Alacritty 0.11", .several = Kind::Dropped, .style = false, .synchronized = true, .late = true};
inline const Kind kMlterm{.name = "mlterm", .resets = false, .style = false};
inline const Kind kUrxvt{.name = "urxvt", .style = false, .lone_escape = true};
inline const Kind kKitty{.name = "kitty", .synchronized = true};
inline const Kind kSetsIgnored{.name = "answers the palette, takes no colour", .sets = false};
inline const Kind kMute{.name = "answers nothing", .status = false, .palette = false, .style = false, .cursor = false};

// A terminal's state as the program's bytes leave it, and its answers.
class PlayedTerminal {
 public:
  explicit PlayedTerminal(Kind kind) : kind_(kind) {
    for (int i = 0; i < 16; ++i) {
      defaults_[static_cast<std::size_t>(i)] = 0x101010u * static_cast<Rgb>(i);        // its built-in colours
      palette_[static_cast<std::size_t>(i)] = 0x012345u + 0x030507u * static_cast<Rgb>(i);  // a theme the user set
    }
  }

  void Play(std::string_view bytes) {
    played_ += bytes;
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes[i] != '\x1b' || i + 1 >= bytes.size()) {
        ++i;
        continue;
      }
      const char kind = bytes[i + 1];
      if (kind == ']' || kind == 'P') {
        std::size_t end = bytes.find('\x1b', i + 2);
        const std::size_t bel = bytes.find('\a', i + 2);
        if (bel < end) end = bel;
        const std::string_view body = bytes.substr(i + 2, end - i - 2);
        if (kind == ']') Osc(body);
        else Dcs(body);
        i = end + (bytes[end] == '\a' ? 1 : 2);
      } else if (kind == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        csi_at_ = played_.size() - bytes.size() + i;
        Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else {
        i += 2;
      }
    }
  }

  // A late terminal's colour answers say the colour as it is now, after all it was sent so far.
  std::string TakeAnswers() {
    std::string answers = std::exchange(answers_, {});
    for (std::size_t at; (at = answers.find(kLate)) != std::string::npos;) {
      const std::size_t index_at = answers.rfind(';', at - 1) + 1;
      const int index = std::stoi(answers.substr(index_at, at - index_at));
      answers.replace(at, kLate.size(), ";" + ColourText(palette_[static_cast<std::size_t>(index)]));
    }
    return answers;
  }
  Rgb Entry(int i) const { return palette_[static_cast<std::size_t>(i)]; }
  Rgb UserEntry(int i) const { return 0x012345u + 0x030507u * static_cast<Rgb>(i); }
  int shape = 4;  // the user's: a steady underline
  bool synchronizing = false;
  int synchronized_frames = 0;
  const std::string& Played() const { return played_; }

 private:
  static std::string ColourText(Rgb rgb) {
    char text[32];
    std::snprintf(text, sizeof text, "rgb:%04x/%04x/%04x", ((rgb >> 16) & 0xFF) * 257, ((rgb >> 8) & 0xFF) * 257,
                  (rgb & 0xFF) * 257);
    return text;
  }
  static Rgb Parse(std::string_view text) {
    Rgb rgb = 0;
    text.remove_prefix(4);  // rgb:
    for (int k = 0; k < 3; ++k) {
      const std::size_t slash = text.find('/');
      const std::string channel(text.substr(0, slash));
      const unsigned long value = std::stoul(channel, nullptr, 16);
      rgb = rgb << 8 | static_cast<Rgb>(channel.size() == 4 ? value / 257 : value);
      text.remove_prefix(slash == std::string_view::npos ? text.size() : slash + 1);
    }
    return rgb;
  }

  void Osc(std::string_view body) {
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
      const std::size_t semicolon = body.find(';', start);
      fields.emplace_back(body.substr(start, semicolon - start));
      if (semicolon == std::string_view::npos) break;
      start = semicolon + 1;
    }
    if (fields[0] == "104") {
      if (!kind_.resets) return;
      if (fields.size() == 1)
        for (int i = 0; i < 16; ++i) palette_[static_cast<std::size_t>(i)] = defaults_[static_cast<std::size_t>(i)];
      for (std::size_t k = 1; k < fields.size(); ++k) palette_[static_cast<std::size_t>(std::stoi(fields[k]))] = defaults_[static_cast<std::size_t>(std::stoi(fields[k]))];
      return;
    }
    if (fields[0] != "4") return;
    const std::size_t pairs = (fields.size() - 1) / 2;
    if (pairs > 1 && kind_.several == Kind::Dropped) return;
    for (std::size_t k = 0; k < pairs && !(k > 0 && kind_.several == Kind::FirstOnly); ++k) {
      const int index = std::stoi(fields[1 + 2 * k]);
      const std::string& value = fields[2 + 2 * k];
      if (value == "?") {
        if (kind_.palette && kind_.late && index < 16)
          answers_ += "\x1b]4;" + std::to_string(index) + std::string(kLate) + "\x1b\\";
        else if (kind_.palette)
          answers_ += "\x1b]4;" + std::to_string(index) + ";" + ColourText(index < 16 ? palette_[static_cast<std::size_t>(index)] : 0x808080) +
                      (kind_.lone_escape ? "\x1b" : "\x1b\\");
      } else if (kind_.sets && index < 16) {
        palette_[static_cast<std::size_t>(index)] = Parse(value);
      }
    }
  }
  void Dcs(std::string_view body) {
    if (body == "$q q" && kind_.style) answers_ += "\x1bP1$r" + std::to_string(shape) + " q\x1b\\";
  }
  void Csi(std::string_view parameters, char final) {
    if (final == 'n' && parameters == "5" && kind_.status) answers_ += "\x1b[0n";
    if (final == 'n' && parameters == "6" && kind_.cursor) {
      // After the width probe's block, the column it left the cursor in.
      const int column = std::string_view(played_).substr(0, csi_at_).ends_with("\xe2\x96\x88") ? 1 + kind_.block_cells : 1;
      answers_ += "\x1b[2;" + std::to_string(column) + "R";
    }
    if (final == 'p' && parameters == "?2026$" && kind_.status) answers_ += kind_.synchronized ? "\x1b[?2026;2$y" : "\x1b[?2026;0$y";
    if (parameters == "?2026" && (final == 'h' || final == 'l') && kind_.synchronized) {
      synchronizing = final == 'h';
      synchronized_frames += final == 'h';
    }
    if (final == 'q' && parameters.ends_with(" ")) shape = std::stoi(std::string(parameters));
  }

  static constexpr std::string_view kLate = ";(late)";

  Kind kind_;
  std::array<Rgb, 16> defaults_{};
  std::array<Rgb, 16> palette_{};
  std::string answers_;
  std::string played_;
  std::size_t csi_at_ = 0;  // where in played_ the sequence being played starts
};

}  // namespace dravapp::testing
