// The telnet codec: what a caller's client sends, cut at every byte, gives the same data and
// replies as whole; the door's data goes with 0xFF doubled; a hostile caller meets bounds.
#include "platform/door/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"

namespace dravapp {
namespace {

using T = TelnetCodec;

// Takes ints so that codec constants, character literals and values above 0x7F mix in one list.
// Appending one char at a time keeps zero bytes, at which a string built from a plain literal
// would end.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (const int b : bytes) out += static_cast<char>(b);
  return out;
}

// The defaulted == compares all three fields, so a case with an empty reply or no window also
// checks that the codec stayed silent.
struct Decoded {
  std::string data;
  std::string reply;
  std::vector<WindowCells> windows;
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

// `bytes` fed in the pieces `cuts` makes of them, each window size taken as it comes.
Decoded Decode(const std::string& bytes, const std::vector<std::size_t>& cuts = {}) {
  TelnetCodec codec;
  // Sent first and its bytes dropped: the expected replies assume the door has already made its
  // own offers and requests.
  codec.Greeting();
  Decoded out;
  std::size_t from = 0;
  // The end of the input is the last cut, so without cuts the loop runs once over the whole. Cuts
  // must ascend and stay within the input, as end - from is unsigned: 4 bytes cut at 1 give [0,1)
  // and [1,4).
  std::vector<std::size_t> ends = cuts;
  ends.push_back(bytes.size());
  for (const std::size_t end : ends) {
    codec.Decode(std::string_view(bytes).substr(from, end - from), out.data, out.reply);
    // Asked once per piece, so a case should carry at most one window size, or whole and cut runs
    // could differ.
    if (const auto window = codec.TakeWindow()) out.windows.push_back(*window);
    from = end;
  }
  return out;
}

struct Case {
  const char* name;
  std::string in;
  Decoded expected;
};

// Width, then height, each high byte first: 0, 80 is 80 and 0, 25 is 25. Stands above kCases,
// whose initialiser copies it.
const std::string kNaws80x25 = Bytes({T::kIac, T::kSb, T::kNaws, 0, 80, 0, 25, T::kIac, T::kSe});

// Expected values run data, reply, windows. A doubled 255 inside NAWS counts once, so 0, 255, 255
// gives a width of 255, and eight 255s are four bytes, 255 * 256 + 255 = 65535 each way. Only a
// change is answered: DO ECHO agrees with the greeting and gets nothing, the first DONT ECHO gets
// WONT, the second nothing.
const std::vector<Case> kCases = {
    {"plain data", "abc", {"abc", "", {}}},
    {"0xFF doubled is one 0xFF", Bytes({'a', T::kIac, T::kIac, 'b'}), {Bytes({'a', 0xFF, 'b'}), "", {}}},
    {"Enter as CR NUL", Bytes({'x', '\r', 0, 'y'}), {"x\ry", "", {}}},
    {"Enter as CR LF", "x\r\ny", {"x\ry", "", {}}},
    {"Enter as CR alone", "x\ry", {"x\ry", "", {}}},
    {"two Enters as CR CR", "\r\r\n", {"\r\r", "", {}}},
    {"a line feed alone stays", "\n", {"\n", "", {}}},
    // SyncTERM at connect: WILL SGA, DO SGA, WILL BINARY, DO BINARY, DO ECHO: all asked for
    // already, so none is answered again.
    {"SyncTERM's greeting answers what the door asked",
     Bytes({T::kIac, T::kWill, T::kSuppressGoAhead, T::kIac, T::kDo, T::kSuppressGoAhead, T::kIac, T::kWill, T::kBinary,
            T::kIac, T::kDo, T::kBinary, T::kIac, T::kDo, T::kEcho, T::kIac, T::kWill, T::kNaws}),
     {"", "", {}}},
    {"NAWS 80x25", kNaws80x25, {"", "", {{80, 25}}}},
    {"NAWS with a doubled 255", Bytes({T::kIac, T::kSb, T::kNaws, 0, 0xFF, 0xFF, 0, 25, T::kIac, T::kSe}),
     {"", "", {{255, 25}}}},
    {"NAWS 0x0: nothing known", Bytes({T::kIac, T::kSb, T::kNaws, 0, 0, 0, 0, T::kIac, T::kSe}), {"", "", {{0, 0}}}},
    {"NAWS 65535x65535",
     Bytes({T::kIac, T::kSb, T::kNaws, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, T::kIac, T::kSe}),
     {"", "", {{65535, 65535}}}},
    {"NAWS too short is dropped", Bytes({T::kIac, T::kSb, T::kNaws, 0, 80, T::kIac, T::kSe, 'k'}), {"k", "", {}}},
    {"an option refused once", Bytes({T::kIac, T::kDo, 24, T::kIac, T::kDo, 24, T::kIac, T::kWill, 24, 'z'}),
     {"z", Bytes({T::kIac, T::kWont, 24, T::kIac, T::kDont, 24}), {}}},
    {"DONT ECHO after WILL: no loop", Bytes({T::kIac, T::kDo, T::kEcho, T::kIac, T::kDont, T::kEcho, T::kIac, T::kDont, T::kEcho}),
     {"", Bytes({T::kIac, T::kWont, T::kEcho}), {}}},
    {"one-byte commands are dropped", Bytes({'a', T::kIac, 241, T::kIac, 246, T::kIac, 249, 'b'}), {"ab", "", {}}},
    {"an unknown subnegotiation", Bytes({T::kIac, T::kSb, 24, 0, 's', 'y', 'n', 'c', T::kIac, T::kSe, 'q'}), {"q", "", {}}},
    {"a subnegotiation broken off by a command",
     Bytes({T::kIac, T::kSb, T::kNaws, 0, 80, T::kIac, T::kDo, T::kEcho, 'w'}), {"w", "", {}}},
};

class TelnetDecode : public ::testing::TestWithParam<Case> {};

// A read may end between IAC and its command or between CR and LF, so the codec must carry its
// state from one call to the next. The 9 bytes of kNaws80x25 are decoded whole, in two pieces at
// cuts 1 to 8, then as nine single bytes.
TEST_P(TelnetDecode, GivesTheSameWhereverTheReadsAreCut) {
  const Case& c = GetParam();
  EXPECT_EQ(Decode(c.in), c.expected) << "whole";
  for (std::size_t cut = 1; cut < c.in.size(); ++cut) EXPECT_EQ(Decode(c.in, {cut}), c.expected) << "cut at " << cut;
  std::vector<std::size_t> every;
  for (std::size_t cut = 1; cut < c.in.size(); ++cut) every.push_back(cut);
  EXPECT_EQ(Decode(c.in, every), c.expected) << "a byte at a time";
}

INSTANTIATE_TEST_SUITE_P(Commands, TelnetDecode, ::testing::ValuesIn(kCases), testing::CaseName{});

TEST(Telnet, TheGreetingAsksForEchoGoAheadBinaryAndTheWindowSize) {
  TelnetCodec codec;
  EXPECT_EQ(codec.Greeting(), Bytes({T::kIac, T::kWill, T::kEcho, T::kIac, T::kWill, T::kSuppressGoAhead, T::kIac, T::kWill,
                                     T::kBinary, T::kIac, T::kDo, T::kSuppressGoAhead, T::kIac, T::kDo, T::kBinary, T::kIac,
                                     T::kDo, T::kNaws}));
}

TEST(Telnet, DataGoesOutWith0xFFDoubledAndCrAloneOnceBinary) {
  TelnetCodec codec;
  codec.Greeting();
  // Until the caller agrees to binary, a CR goes out as CR NUL; 0xFF is doubled in both modes.
  EXPECT_EQ(codec.Encode(Bytes({0xDB, 0xFF, '\r', 'a'})), Bytes({0xDB, 0xFF, 0xFF, '\r', 0, 'a'})) << "not binary yet";
  std::string data, reply;
  codec.Decode(Bytes({T::kIac, T::kDo, T::kBinary}), data, reply);
  EXPECT_EQ(codec.Encode(Bytes({0xFF, '\r', 'a'})), Bytes({0xFF, 0xFF, '\r', 'a'}));
}

// A caller that sends a subnegotiation without end, or a flood of requests, costs the door a
// bounded state and at most one reply per option.
TEST(Telnet, AHostileCallerGetsBoundedStateAndReplies) {
  TelnetCodec codec;
  codec.Greeting();
  std::string data, reply;
  codec.Decode(Bytes({T::kIac, T::kSb, T::kNaws}), data, reply);
  // Holds no 0xFF, so nothing in it can end the subnegotiation opened above; the x after IAC SE
  // then shows that the codec is back to plain data.
  const std::string megabyte(1 << 20, '\x01');
  codec.Decode(megabyte, data, reply);
  codec.Decode(Bytes({T::kIac, T::kSe, 'x'}), data, reply);
  EXPECT_EQ(data, "x");
  EXPECT_FALSE(codec.TakeWindow()) << "an overlong NAWS is no size";
  std::string flood;
  // 256 is even, so odd options only ever get DO and even ones WILL: 256 different requests, each
  // repeated about 39 times.
  for (int i = 0; i < 10000; ++i) flood += Bytes({T::kIac, i % 2 ? T::kDo : T::kWill, i % 256});
  data.clear();
  reply.clear();
  codec.Decode(flood, data, reply);
  EXPECT_TRUE(data.empty());
  // Three bytes a reply, 256 options in two directions: at most 1536 bytes for a flood of 30000.
  EXPECT_LE(reply.size(), 3u * 512u);
}

}  // namespace
}  // namespace dravapp
