// The telnet codec: a byte-at-a-time state machine, so a command cut across reads is read as
// if it had come whole.
#include "platform/door/telnet.h"

namespace dravapp {

namespace {

// Keeps the telnet protocol apart from the door's data in both directions. Decode runs each
// incoming byte through the state machine, passing data on and handing option requests to
// Negotiate, which records per option what each side does and appends any answer to the reply.
// Encode escapes outgoing data and looks at the same option table to decide how a CR is sent. The
// codec does no input or output itself: the strings from Greeting, Decode and Encode are the
// caller's to send.
bool WeDo(std::uint8_t option) {
  return option == TelnetCodec::kEcho || option == TelnetCodec::kSuppressGoAhead || option == TelnetCodec::kBinary;
}
bool TheyMay(std::uint8_t option) {
  return option == TelnetCodec::kBinary || option == TelnetCodec::kSuppressGoAhead || option == TelnetCodec::kNaws;
}

void Command(std::string& out, std::uint8_t verb, std::uint8_t option) {
  out += static_cast<char>(TelnetCodec::kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

std::string TelnetCodec::Greeting() {
  std::string out;
  for (const std::uint8_t option : {kEcho, kSuppressGoAhead, kBinary}) {
    // Marked as asked so that the caller's DO is taken as the answer to this WILL, not as a new
    // request.
    ours_[option] = Side::Asked;
    Command(out, kWill, option);
  }
  for (const std::uint8_t option : {kSuppressGoAhead, kBinary, kNaws}) {
    theirs_[option] = Side::Asked;
    Command(out, kDo, option);
  }
  return out;
}

// A request is answered only when it changes the option's state (RFC 854's rule against
// loops); an option the door does not take is refused once.
void TelnetCodec::Agree(std::array<Side, 256>& sides, std::array<bool, 256>& refused, bool takes, std::uint8_t yes,
                        std::uint8_t no, std::uint8_t option, std::string& reply) {
  if (!takes) {
    if (!refused[option]) Command(reply, no, option);
    refused[option] = true;
    return;
  }
  // Only a request that finds the option off gets a reply. After the greeting's WILL ECHO, the
  // caller's DO ECHO finds Asked, turns it to Yes and sends nothing.
  if (sides[option] == Side::No) Command(reply, yes, option);
  sides[option] = Side::Yes;
}

void TelnetCodec::Stop(std::array<Side, 256>& sides, std::uint8_t no, std::uint8_t option, std::string& reply) {
  // A refusal of something merely asked for needs no answer; only an option that was on is
  // acknowledged as it goes off.
  if (sides[option] == Side::Yes) Command(reply, no, option);
  sides[option] = Side::No;
}

void TelnetCodec::Negotiate(std::uint8_t verb, std::uint8_t option, std::string& reply) {
  switch (verb) {
    case kDo: Agree(ours_, refused_ours_, WeDo(option), kWill, kWont, option, reply); break;
    case kDont: Stop(ours_, kWont, option, reply); break;
    case kWill: Agree(theirs_, refused_theirs_, TheyMay(option), kDo, kDont, option, reply); break;
    case kWont: Stop(theirs_, kDont, option, reply); break;
    default: break;
  }
}

void TelnetCodec::EndSubnegotiation() {
  // Five bytes are the option and two 16-bit sizes, high byte first: 31, 0, 80, 0, 25 gives 80
  // columns and 25 rows. Any other length is dropped.
  if (!sub_overflow_ && sub_size_ == 5 && sub_[0] == kNaws) {
    const int columns = sub_[1] << 8 | sub_[2];
    const int rows = sub_[3] << 8 | sub_[4];
    window_ = WindowCells{columns, rows};
  }
  sub_size_ = 0;
  sub_overflow_ = false;
}

void TelnetCodec::Decode(std::string_view bytes, std::string& data, std::string& reply) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (state_) {
      case State::Cr:
        state_ = State::Data;
        // Any other byte after a CR falls through and is handled as ordinary data, so an IAC there
        // still starts a command.
        if (b == 0x00 || b == 0x0A) break;  // the rest of CR NUL or CR LF
        [[fallthrough]];
      case State::Data:
        if (b == kIac) {
          state_ = State::Iac;
        } else {
          data += c;
          if (b == 0x0D) state_ = State::Cr;
        }
        break;
      case State::Iac:
        if (b == kIac) {
          data += c;
          state_ = State::Data;
        } else if (b == kDo || b == kDont || b == kWill || b == kWont) {
          verb_ = b;
          state_ = State::Verb;
        } else if (b == kSb) {
          sub_size_ = 0;
          sub_overflow_ = false;
          state_ = State::Sub;
        } else {
          state_ = State::Data;  // NOP, GA, AYT and the other one-byte commands: nothing to do
        }
        break;
      case State::Verb:
        Negotiate(verb_, b, reply);
        state_ = State::Data;
        break;
      case State::Sub:
        if (b == kIac) {
          state_ = State::SubIac;
          break;
        }
        if (sub_size_ < sub_.size()) sub_[sub_size_++] = b;
        else sub_overflow_ = true;
        break;
      case State::SubIac:
        if (b == kSe) {
          EndSubnegotiation();
          state_ = State::Data;
        } else if (b == kIac) {
          if (sub_size_ < sub_.size()) sub_[sub_size_++] = b;
          else sub_overflow_ = true;
          state_ = State::Sub;
        } else {
          // IAC and a command inside a subnegotiation: the caller broke it off; the command is
          // read as one.
          sub_size_ = 0;
          sub_overflow_ = false;
          state_ = State::Iac;
          // The state is already Iac, a branch that never calls Decode, so this goes one level
          // deep for a single byte.
          Decode(std::string_view(&c, 1), data, reply);
        }
        break;
    }
  }
}

std::optional<WindowCells> TelnetCodec::TakeWindow() {
  std::optional<WindowCells> window = window_;
  window_.reset();
  return window;
}

std::string TelnetCodec::Encode(std::string_view data) const {
  std::string out;
  out.reserve(data.size() + data.size() / 16);
  // While WILL BINARY is unanswered the option is only Asked, so CR still gets its NUL: "\r\n"
  // goes out as CR, NUL, LF. The doubling of 0xFF holds in binary too.
  const bool binary = ours_[kBinary] == Side::Yes;
  for (const char c : data) {
    out += c;
    if (static_cast<std::uint8_t>(c) == kIac) out += c;
    else if (c == '\r' && !binary) out += '\0';
  }
  return out;
}

}  // namespace dravapp
