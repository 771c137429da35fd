// SyncTERM as the tests play it: an ANSI-BBS screen of 80x25 code page 437 cells that wraps as
// soon as the last column is written (no pending wrap) and scrolls at the bottom, and answers
// as the kit's tables say SyncTERM does (DSR 5n, CPR, DA as CTerm 1.332, OSC 4).
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/text_page.h"

namespace dravapp::testing {

class PlayedSyncterm {
 public:
  static constexpr int kWidth = 80;
  static constexpr int kHeight = 25;

  PlayedSyncterm() {
    Clear();
    for (std::size_t i = 0; i < palette_.size(); ++i) palette_[i] = kOwnPalette(i);
  }
  // The palette as the user had it: what a door that pinned its own must give back.
  static std::string kOwnPalette(std::size_t index) { return "rgb:" + std::to_string(10 + index) + "/a8/a8"; }
  const std::string& Palette(std::size_t index) const { return palette_[index]; }

  // Bytes from the door (telnet already taken off); what SyncTERM answers goes to `answers`.
  void Take(std::string_view bytes, std::string& answers) {
    for (const char c : bytes) Byte(static_cast<std::uint8_t>(c), answers);
  }

  const Cell& At(int column, int row) const { return cells_[static_cast<std::size_t>((row - 1) * kWidth + column - 1)]; }
  int Scrolls() const { return scrolls_; }
  // Bytes it would not have drawn as the door meant: C0 codes SyncTERM drops or acts on.
  int StrayControls() const { return stray_controls_; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  bool CursorVisible() const { return cursor_visible_; }
  std::uint8_t Attribute() const { return Attr(); }

  // The rows as text, for a failure's message.
  std::string Text() const {
    std::string out;
    for (int row = 1; row <= kHeight; ++row) {
      for (int column = 1; column <= kWidth; ++column) {
        const std::uint8_t ch = At(column, row).ch;
        out += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : ch == 0 ? ' ' : '#';
      }
      out += '\n';
    }
    return out;
  }

 private:
  enum class State { Text, Literal, Escape, Csi, Osc, OscEscape };

  void Clear() {
    cells_.fill(Cell{' ', Attr()});
  }

  std::uint8_t Attr() const {
    static constexpr std::uint8_t kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::uint8_t fg = static_cast<std::uint8_t>(kPcOfAnsi[fg_] | (bold_ ? 8 : 0));
    std::uint8_t bg = kPcOfAnsi[bg_];
    if (reverse_) std::swap(fg, bg);
    return static_cast<std::uint8_t>((fg & 0x0F) | (bg & 0x07) << 4 | (blink_ ? 0x80 : 0));
  }

  void Put(std::uint8_t ch) {
    cells_[static_cast<std::size_t>((row_ - 1) * kWidth + column_ - 1)] = Cell{ch, Attr()};
    if (++column_ > kWidth) {  // no pending wrap: the cursor goes on at once
      column_ = 1;
      LineFeed();
    }
  }

  void LineFeed() {
    if (row_ < kHeight) {
      ++row_;
      return;
    }
    ++scrolls_;
    std::copy(cells_.begin() + kWidth, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kWidth, cells_.end(), Cell{' ', Attr()});
  }

  int Param(std::size_t k, int fallback) const {
    return k < params_.size() && params_[k] >= 0 ? params_[k] : fallback;
  }

  void Csi(char final, std::string& answers) {
    const int n = Param(0, 1);
    switch (private_) {
      case '?':
        if (final == 'h' || final == 'l')
          for (const int mode : params_)
            if (mode == 25) cursor_visible_ = final == 'h';
        return;
      case '=':
        if ((final == 'h' || final == 'l') && Param(0, 0) == 255) doorway_ = final == 'h';
        return;
      case '<':
      case '>': return;
      default: break;
    }
    switch (final) {
      case 'H':
      case 'f':
        row_ = std::clamp(Param(0, 1), 1, kHeight);
        column_ = std::clamp(Param(1, 1), 1, kWidth);
        break;
      case 'A': row_ = std::max(1, row_ - n); break;
      case 'B': row_ = std::min(kHeight, row_ + n); break;
      case 'C': column_ = std::min(kWidth, column_ + n); break;
      case 'D': column_ = std::max(1, column_ - n); break;
      case 'J':
        if (Param(0, 0) == 2) Clear();
        break;
      case 'K':
        for (int column = column_; column <= kWidth; ++column)
          cells_[static_cast<std::size_t>((row_ - 1) * kWidth + column - 1)] = Cell{' ', Attr()};
        break;
      case 'L':
      case 'M': {
        // Lines inserted or deleted at the cursor's row, the screen the scroll region; a DL
        // without its count is "ANSI" music in CTerm, which no door means.
        if (final == 'M' && params_.empty()) {
          ++stray_controls_;
          break;
        }
        const auto row = cells_.begin() + (row_ - 1) * kWidth;
        const int lines = std::min(n, kHeight - row_ + 1) * kWidth;
        if (final == 'L') {
          std::copy_backward(row, cells_.end() - lines, cells_.end());
          std::fill(row, row + lines, Cell{' ', Attr()});
        } else {
          std::copy(row + lines, cells_.end(), row);
          std::fill(cells_.end() - lines, cells_.end(), Cell{' ', Attr()});
        }
        break;
      }
      case 'X': {
        const auto at = cells_.begin() + (row_ - 1) * kWidth + column_ - 1;
        std::fill(at, at + std::min(n, kWidth - column_ + 1), Cell{' ', Attr()});
        break;
      }
      case 'P': {
        const auto row = cells_.begin() + (row_ - 1) * kWidth;
        const int count = std::min(n, kWidth - column_ + 1);
        std::copy(row + column_ - 1 + count, row + kWidth, row + column_ - 1);
        std::fill(row + kWidth - count, row + kWidth, Cell{' ', Attr()});
        break;
      }
      case '@': {
        const auto row = cells_.begin() + (row_ - 1) * kWidth;
        std::copy_backward(row + column_ - 1, row + kWidth - n, row + kWidth);
        std::fill(row + column_ - 1, row + column_ - 1 + n, Cell{' ', Attr()});
        break;
      }
      case 'm':
        if (params_.empty()) params_.push_back(0);
        for (const int p : params_) {
          if (p <= 0) fg_ = 7, bg_ = 0, bold_ = blink_ = reverse_ = false;
          else if (p == 1) bold_ = true;
          else if (p == 5) blink_ = true;
          else if (p == 7) reverse_ = true;
          else if (p >= 30 && p <= 37) fg_ = p - 30;
          else if (p >= 40 && p <= 47) bg_ = p - 40;
          else ++unknown_sgr_;
        }
        break;
      case 'n':
        if (Param(0, 0) == 5) answers += "\x1b[0n";
        if (Param(0, 0) == 6) answers += "\x1b[" + std::to_string(row_) + ";" + std::to_string(column_) + "R";
        break;
      case 'c': answers += "\x1b[=67;84;101;114;109;1;332c"; break;
      default: break;
    }
  }

  void Byte(std::uint8_t b, std::string& answers) {
    switch (state_) {
      case State::Text:
        // As measured in SyncTERM 1.10a: the control codes it does not act on are drawn as
        // their glyphs; FF clears the screen, which no door means; NUL is nothing, but in
        // doorway mode the byte after it is drawn, whatever it is.
        if (b == 0x00) {
          if (doorway_) state_ = State::Literal;
        } else if (b == 0x1B) {
          state_ = State::Escape;
        } else if (b == '\r') {
          column_ = 1;
        } else if (b == '\n') {
          LineFeed();
        } else if (b == 0x08) {
          column_ = std::max(1, column_ - 1);
        } else if (b == 0x07) {
          ++bells_;
        } else if (b == 0x09 || b == 0x0C) {
          ++stray_controls_;
          if (b == 0x0C) Clear();
        } else {
          Put(b);
        }
        return;
      case State::Literal:
        Put(b);
        state_ = State::Text;
        return;
      case State::Escape:
        if (b == '[') {
          state_ = State::Csi;
          params_.clear();
          current_ = -1;
          private_ = 0;
        } else if (b == ']') {
          state_ = State::Osc;
          osc_.clear();
        } else {
          state_ = State::Text;
        }
        return;
      case State::Csi:
        if (b >= '0' && b <= '9') {
          current_ = std::max(current_, 0) * 10 + (b - '0');
        } else if (b == ';') {
          params_.push_back(current_);
          current_ = -1;
        } else if (b >= '<' && b <= '?') {
          private_ = static_cast<char>(b);
        } else if (b >= 0x40 && b <= 0x7E) {
          params_.push_back(current_);
          if (params_.size() == 1 && params_[0] < 0) params_.clear();
          state_ = State::Text;
          Csi(static_cast<char>(b), answers);
        }
        return;
      case State::Osc:
        if (b == 0x07) {
          Osc(answers);
          state_ = State::Text;
        } else if (b == 0x1B) {
          state_ = State::OscEscape;
        } else {
          osc_ += static_cast<char>(b);
        }
        return;
      case State::OscEscape:
        Osc(answers);
        state_ = State::Text;
        return;
    }
  }

  // OSC 4: a query of an entry is answered with its colour, a setting taken.
  void Osc(std::string& answers) {
    if (osc_.rfind("4;", 0) != 0) return;
    std::string_view rest = std::string_view(osc_).substr(2);
    while (!rest.empty()) {
      const std::size_t semi = rest.find(';');
      const std::string_view index = rest.substr(0, semi);
      if (semi == std::string_view::npos) break;
      rest.remove_prefix(semi + 1);
      const std::size_t next = rest.find(';');
      const std::string_view colour = rest.substr(0, next);
      const int entry = std::atoi(std::string(index).c_str());
      if (entry >= 0 && entry < 16) {
        std::string& held = palette_[static_cast<std::size_t>(entry)];
        if (colour == "?") answers += "\x1b]4;" + std::string(index) + ";" + held + "\x1b\\";
        else held = std::string(colour);
      }
      rest.remove_prefix(next == std::string_view::npos ? rest.size() : next + 1);
    }
  }

  std::array<Cell, kWidth * kHeight> cells_{};
  int row_ = 1, column_ = 1;
  int fg_ = 7, bg_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false;
  bool cursor_visible_ = true;
  bool doorway_ = false;
  int scrolls_ = 0;
  int stray_controls_ = 0;
  int bells_ = 0;
  int unknown_sgr_ = 0;
  std::array<std::string, 16> palette_;
  State state_ = State::Text;
  std::vector<int> params_;
  int current_ = -1;
  char private_ = 0;
  std::string osc_;

 public:
  int UnknownSgr() const { return unknown_sgr_; }
};

}  // namespace dravapp::testing
