// The layering as a fact of the build: every #include of the tree keeps to the room table, and
// the checker refuses each kind of arrow the table leaves out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layering/include_check.h"

namespace dravapp::layering {
namespace {

namespace fs = std::filesystem;

// The build supplies this path as a macro. SourceFiles gives names relative to it, and InTree and
// Text join them back on, so the tests do not depend on the working directory.
const fs::path kTop = DRAVAPP_SOURCE_DIR;

// Serves as the `exists` argument of CheckIncludes for the real tree. A folder does not count as a
// file, so an include that names one is treated as not found.
bool InTree(const std::string& file) { return fs::is_regular_file(kTop / file); }

// Reads the bytes unchanged, without line-end translation. A file that cannot be opened gives an
// empty string, in which CheckIncludes finds no includes.
std::string Text(const std::string& file) {
  std::ifstream in(kTop / file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Layering, EveryIncludeOfTheTreeKeepsToTheTable) {
  const std::vector<std::string> files = SourceFiles(kTop);
  // An empty or nearly empty list would let the loop below pass without checking much, so a wrong
  // top folder has to fail here first.
  ASSERT_GT(files.size(), 50u) << "the tree was not found at " << kTop;
  for (const std::string& file : files) {
    for (const Violation& v : CheckIncludes(file, Text(file), InTree)) {
      // The failure is placed at the offending include's own file and line instead of in this
      // test, and it does not stop the loop, so one run reports all violations.
      ADD_FAILURE_AT(v.file.c_str(), v.line) << v.why << " (the table: tests/layering/room_table.h)";
    }
  }
}

// The include field carries its own quotes or angle brackets, since these help decide whether the
// project rules or the system header rules apply. The verdict is the whole message, compared
// exactly.
struct Case {
  const char* file;
  const char* include;
  const char* verdict;  // empty: allowed
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.file << " " << c.include; }

// Every file in a room exists: these cases are about the arrows alone.
bool Anything(const std::string& file) { return !RoomOf(file).empty(); }

// Needs no set-up of its own; it ties the tests to the Case parameter type.
class IncludeArrows : public ::testing::TestWithParam<Case> {};

TEST_P(IncludeArrows, AreJudgedByTheTable) {
  const Case& c = GetParam();
  const std::string source = std::string("// a file\n\n#include ") + c.include + "\n";
  const std::vector<Violation> found = CheckIncludes(c.file, source, Anything);
  if (*c.verdict == '\0') {
    // The streamed message is evaluated only when the expectation fails, that is when something
    // was found, so front() is not called on an empty vector.
    EXPECT_TRUE(found.empty()) << c.file << " " << c.include << ": " << found.front().why;
  } else {
    // This has to be an ASSERT: the comparison after it calls front(), which needs an element.
    ASSERT_EQ(found.size(), 1u) << c.file << " " << c.include << " was allowed";
    EXPECT_EQ(found.front(), (Violation{c.file, 3, c.verdict}));
  }
}

// Because verdicts are compared word for word, their lists of rooms follow the row order of kRooms
// and their groups the order of kHeaderGroups. <fcntl.h> in applications is refused by tty and
// then files, giving two parts joined by "; ". Letting another room use a group therefore changes
// the expected text of each refusal that names the group. System headers reach the system rules
// because Anything finds no room for a name like "fcntl.h"; if it accepted every name, they would
// be judged as project files.
INSTANTIATE_TEST_SUITE_P(
    Table, IncludeArrows,
    ::testing::Values(
        // Down the layers, and beside.
        Case{"shell/menu.cpp", "\"applications/forms.h\"", ""},
        Case{"shell/program.cpp", "\"platform/pc/pc.h\"", ""},
        Case{"applications/application_file.cpp", "\"platform/dos/files.h\"", ""},
        Case{"applications/forms.cpp", "\"screens/status_line.h\"", ""},
        Case{"screens/slots.cpp", "\"platform/pc/console.h\"", ""},
        Case{"platform/dos/runtime_error.cpp", "\"platform/pc/program_exit.h\"", ""},
        Case{"platform/terminal/colours.cpp", "\"platform/pc/text_page.h\"", ""},
        Case{"platform/virtual/virtual_host.h", "\"platform/pc/host.h\"", ""},
        Case{"platform/browser/browser_host.cpp", "\"platform/pc/keyboard.h\"", ""},
        Case{"tools/crunch.cpp", "\"screens/crunched.h\"", ""},
        // Up, never.
        Case{"applications/forms.cpp", "\"shell/menu.h\"", "applications may not include shell (\"shell/menu.h\")"},
        Case{"screens/show_screen.cpp", "\"applications/forms.h\"",
             "screens may not include applications (\"applications/forms.h\")"},
        Case{"platform/pc/pc.cpp", "\"screens/slots.h\"", "pc may not include screens (\"screens/slots.h\")"},
        Case{"platform/dos/files.cpp", "\"applications/key_code.h\"",
             "dos may not include applications (\"applications/key_code.h\")"},
        Case{"screens/slots.cpp", "\"platform/dos/files.h\"", "screens may not include dos (\"platform/dos/files.h\")"},
        Case{"tools/crunch.cpp", "\"screens/slots.h\"", "tools may not include screens (\"screens/slots.h\")"},
        // The hosts stand on the PC alone, and only the entries pick one.
        Case{"platform/virtual/virtual_host.cpp", "\"platform/terminal/pointer.h\"",
             "virtual may not include terminal (\"platform/terminal/pointer.h\")"},
        Case{"platform/virtual/virtual_host.cpp", "\"platform/terminal/colours.h\"",
             "virtual may not include terminal-core (\"platform/terminal/colours.h\")"},
        Case{"platform/terminal/terminal_host.cpp", "\"shell/program.h\"",
             "terminal may not include shell (\"shell/program.h\")"},
        Case{"platform/browser/vga_screen.cpp", "\"platform/dos/files.h\"",
             "browser may not include dos (\"platform/dos/files.h\")"},
        Case{"shell/main.cpp", "\"platform/terminal/terminal_host.h\"", ""},
        Case{"shell/browser_main.cpp", "\"platform/browser/browser_host.h\"", ""},
        Case{"shell/program.cpp", "\"platform/terminal/terminal_host.h\"",
             "shell may not include terminal (\"platform/terminal/terminal_host.h\")"},
        Case{"shell/browser_main.cpp", "\"platform/terminal/terminal_host.h\"",
             "browser entry may not include terminal (\"platform/terminal/terminal_host.h\")"},
        Case{"applications/forms.cpp", "\"platform/virtual/virtual_host.h\"",
             "applications may not include virtual (\"platform/virtual/virtual_host.h\")"},
        // System headers: the tty is the terminal host's, the file system the DOS services'.
        Case{"platform/terminal/terminal_host.cpp", "<curses.h>", ""},
        Case{"platform/terminal/tty.cpp", "<unistd.h>", ""},
        Case{"platform/dos/files.cpp", "<sys/file.h>", ""},
        Case{"platform/browser/browser_host.cpp", "<emscripten/html5.h>", ""},
        Case{"platform/virtual/virtual_host.cpp", "<termios.h>",
             "virtual may not include <termios.h> (tty headers are for terminal, terminal-tty, door)"},
        Case{"shell/main.cpp", "<ncursesw/curses.h>", "entry may not include <ncursesw/curses.h> (tty headers are for terminal, terminal-tty, door)"},
        Case{"applications/application_file.cpp", "<fcntl.h>",
             "applications may not include <fcntl.h> (tty headers are for terminal, terminal-tty, door; files headers are for dos, door)"},
        Case{"screens/slots.cpp", "<unistd.h>", "screens may not include <unistd.h> (posix headers are for dos, terminal, terminal-tty, door)"},
        Case{"platform/terminal/tty.cpp", "<sys/stat.h>", "terminal may not include <sys/stat.h> (files headers are for dos, door)"},
        Case{"platform/pc/timer.cpp", "<emscripten.h>", "pc may not include <emscripten.h> (browser headers are for browser entry, browser)"},
        Case{"tools/crunch_main.cpp", "<fstream>", ""},
        Case{"tools/crunch_main.cpp", "<filesystem>", "tools may not include <filesystem> (files headers are for dos, door)"},
        Case{"shell/menu.cpp", "<array>", ""},
        // The terminal host's pure pieces stand on the PC and each other alone, with no tty.
        Case{"platform/terminal/renderer.cpp", "\"platform/terminal/terminal_caps.h\"", ""},
        Case{"platform/terminal/terminal_host.cpp", "\"platform/terminal/renderer.h\"", ""},
        Case{"platform/terminal/renderer.cpp", "<unistd.h>",
             "terminal-core may not include <unistd.h> (posix headers are for dos, terminal, terminal-tty, door)"},
        Case{"platform/terminal/input_parser.cpp", "<termios.h>",
             "terminal-core may not include <termios.h> (tty headers are for terminal, terminal-tty, door)"},
        Case{"platform/terminal/link_pacer.cpp", "\"platform/terminal/tty.h\"",
             "terminal-core may not include terminal (\"platform/terminal/tty.h\")"},
        Case{"platform/terminal/terminal_caps.h", "<term.h>",
             "terminal-core may not include <term.h> (tty headers are for terminal, terminal-tty, door)"},
        // The door host: the terminal room's pure pieces and the board's line, nothing above.
        Case{"platform/door/door_host.cpp", "\"platform/terminal/renderer.h\"", ""},
        Case{"platform/door/door_host.cpp", "<sys/socket.h>", ""},
        Case{"platform/door/door_host.cpp", "\"platform/terminal/tty.h\"",
             "door may not include terminal (\"platform/terminal/tty.h\")"},
        Case{"platform/door/drop_file.cpp", "\"applications/forms.h\"",
             "door may not include applications (\"applications/forms.h\")"},
        Case{"platform/terminal/tty.cpp", "<sys/socket.h>", "terminal may not include <sys/socket.h> (sockets headers are for door)"},
        Case{"shell/main.cpp", "\"platform/door/door_host.h\"", ""},
        // Tests and benchmarks may use anything.
        Case{"tests/unit/files_test.cpp", "<fcntl.h>", ""},
        Case{"tests/terminal/pointer_test.cpp", "\"platform/terminal/pointer.h\"", ""},
        Case{"bench/reveal_bytes.cpp", "\"shell/program.h\"", ""}));

TEST(Layering, IncludesAreFoundFromTheTopOrBesideTheirFile) {
  // A tree of just one file, so each lookup below succeeds or fails for a known reason.
  const auto only = [](const std::string& file) { return file == "platform/terminal/tty.h"; };
  // "tty.h" is not at the top, so it is looked for beside tty.cpp and found as
  // platform/terminal/tty.h. Both files fall under the same row, so the include is allowed.
  EXPECT_TRUE(CheckIncludes("platform/terminal/tty.cpp", "#include \"tty.h\"\n", only).empty());
  // The name resolves to platform/terminal/tty.h only after "screens/.." is folded away. The room
  // is then judged from the resolved path, while the message quotes the name as written.
  const std::vector<Violation> found = CheckIncludes("screens/slots.cpp", "#include \"../platform/terminal/tty.h\"\n", only);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front().why, "screens may not include terminal (\"../platform/terminal/tty.h\")");
  // Spaces before and after the # are accepted. The file is missing both from the top and as
  // screens/screens/gone.h, so the verdict is about the tree and not about rooms.
  EXPECT_EQ(CheckIncludes("screens/slots.cpp", "  #  include \"screens/gone.h\"\n", only).front().why,
            "screens includes \"screens/gone.h\", which the tree does not have");
  EXPECT_EQ(CheckIncludes("web/page.cpp", "#include <array>\n", only), (std::vector<Violation>{{"web/page.cpp", 0, "is in no room of the table"}}));
  // Here the #include is text inside a string literal. The pattern wants the # first on its line,
  // after nothing but spaces, so a tool that writes out include lines is not charged with them.
  EXPECT_TRUE(CheckIncludes("tools/crunch.cpp", "  out += \"#include \\\"shell/menu.h\\\"\\n\";\n", only).empty());
}

}  // namespace
}  // namespace dravapp::layering
