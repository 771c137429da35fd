// Telnet on the caller's socket (RFC 854), as a pure codec: the caller's bytes in, the data and
// the door's replies out; the door's data out with 0xFF doubled, which is a code page 437 glyph.
// Options: the door echoes and suppresses go-ahead, both sides send binary, the caller reports
// its window size (NAWS, RFC 1073). Every state is bounded, whatever the caller sends.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dravapp {

struct WindowCells {
  int columns = 0;
  int rows = 0;
  friend bool operator==(const WindowCells&, const WindowCells&) = default;
};

class TelnetCodec {
 public:
  static constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
  static constexpr std::uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kNaws = 31;
  // Longer than any subnegotiation the door reads (NAWS takes 4 bytes, 8 with every one
  // doubled); the rest of a longer one is skipped up to its end.
  static constexpr std::size_t kLongestSubnegotiation_bytes = 16;

  // What the door asks for at the start, for the line.
  std::string Greeting();

  // The caller's bytes as they arrive, cut anywhere: the data goes to `data` (Enter as CR,
  // whether it came as CR NUL, CR LF or CR alone), what the door answers to `reply`.
  void Decode(std::string_view bytes, std::string& data, std::string& reply);
  // The window size the caller reported last, once: a dimension given as 0 (not known) is left
  // out as 0.
  std::optional<WindowCells> TakeWindow();

  // The door's data for the line; a CR goes as CR NUL until the caller has taken binary.
  std::string Encode(std::string_view data) const;

 private:
  enum class State : std::uint8_t { Data, Cr, Iac, Verb, Sub, SubIac };
  enum class Side : std::uint8_t { No, Yes, Asked };
  void Negotiate(std::uint8_t verb, std::uint8_t option, std::string& reply);
  // A request to do an option (`takes`: the door agrees), and one to stop it.
  static void Agree(std::array<Side, 256>& sides, std::array<bool, 256>& refused, bool takes, std::uint8_t yes,
                    std::uint8_t no, std::uint8_t option, std::string& reply);
  static void Stop(std::array<Side, 256>& sides, std::uint8_t no, std::uint8_t option, std::string& reply);
  void EndSubnegotiation();

  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  std::array<Side, 256> ours_{};    // options the door does (WILL)
  std::array<Side, 256> theirs_{};  // options the caller does (DO)
  std::array<bool, 256> refused_ours_{};  // refused once: never answered again, so a flood gets one reply
  std::array<bool, 256> refused_theirs_{};
  std::array<std::uint8_t, kLongestSubnegotiation_bytes> sub_{};
  std::size_t sub_size_ = 0;
  bool sub_overflow_ = false;
  std::optional<WindowCells> window_;
};

}  // namespace dravapp
