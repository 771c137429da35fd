// The command line: which argument lists run the program, show help or the version, or are
// refused, and what the texts say.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace dravapp {
namespace {

// Checks the command line by table: a row pairs an argument list with the result expected from
// ParseCommandLine, and one parameterized test body compares the two field by field. Fields a row
// leaves out keep their defaults, so a row also asserts that options it does not give have left
// nothing behind. The tests after the table call the text functions directly, looking for parts
// and line lengths in the help and comparing the version and usage-error texts whole.
struct CommandCase {
  // Without the program's name: an empty list is a bare start. The views point into string
  // literals, which outlive the table; a view of a temporary string would dangle.
  std::vector<std::string_view> arguments;
  CommandAction action;
  // Compared for the other actions too, where "" asserts that no message was set.
  std::string error;   // with UsageError
  // Kept with List and Collect as well: "--folder in --collect out" expects "in" both here and in
  // list_folder.
  std::string folder = {};  // with Run
  // For Collect this is the folder collected from. It is "." when neither an operand nor --folder
  // names one, and stays empty for Run.
  std::string list_folder = {};  // with List
  bool json = false;
  // 0 means no timeout was given; it cannot be mistaken for a value, since the accepted range
  // starts at 1.
  int idle_timeout_minutes = 0;
  std::string door = {};  // with Run: --door's drop file
  // 0 means no port was given, as ports run from 1 to 65535.
  int door_port = 0;
};

// Rows are filled by position, so one that needs a late field spells out those before it: the
// idle-timeout rows pass "", "" and false to reach the 10. A new field belongs at the end of the
// struct with a default, or the values of existing rows shift into the wrong places.
const std::vector<CommandCase> kCommandCases = {
    {{}, CommandAction::Run, ""},
    {{"--"}, CommandAction::Run, ""},
    {{"--help"}, CommandAction::ShowHelp, ""},
    {{"-h"}, CommandAction::ShowHelp, ""},
    {{"--version"}, CommandAction::ShowVersion, ""},
    {{"-V"}, CommandAction::ShowVersion, ""},
    // The first argument that decides, decides.
    {{"--version", "--help"}, CommandAction::ShowVersion, ""},
    {{"--help", "--bogus"}, CommandAction::ShowHelp, ""},
    {{"--bogus", "--help"}, CommandAction::UsageError, "unknown option '--bogus'"},
    {{"--", "--help"}, CommandAction::UsageError, "unexpected argument '--help'; dravapp takes no arguments"},
    // Options are whole words: no prefixes, no bundles, no values, case matters.
    {{"--hel"}, CommandAction::UsageError, "unknown option '--hel'"},
    {{"--HELP"}, CommandAction::UsageError, "unknown option '--HELP'"},
    {{"-help"}, CommandAction::UsageError, "unknown option '-help'"},
    {{"-hV"}, CommandAction::UsageError, "unknown option '-hV'"},
    {{"-v"}, CommandAction::UsageError, "unknown option '-v'"},
    {{"--help=yes"}, CommandAction::UsageError, "option '--help' takes no value"},
    {{"--version="}, CommandAction::UsageError, "option '--version' takes no value"},
    {{"---"}, CommandAction::UsageError, "unknown option '---'"},
    // Anything that is not an option is an argument the program does not take.
    {{"HANDLE.APP"}, CommandAction::UsageError, "unexpected argument 'HANDLE.APP'; dravapp takes no arguments"},
    {{"-"}, CommandAction::UsageError, "unexpected argument '-'; dravapp takes no arguments"},
    {{""}, CommandAction::UsageError, "unexpected argument ''; dravapp takes no arguments"},
    {{"file", "--help"}, CommandAction::UsageError, "unexpected argument 'file'; dravapp takes no arguments"},
    // Control characters are not sent to the terminal as they are.
    {{"--\x1b[2J"}, CommandAction::UsageError, "unknown option '--\\x1B[2J'"},
    {{"a\tb\x7f"}, CommandAction::UsageError, "unexpected argument 'a\\x09b\\x7F'; dravapp takes no arguments"},
    // The applications' folder, as the next argument or after '='; the last one given holds.
    {{"--folder", "/srv/inbox"}, CommandAction::Run, "", "/srv/inbox"},
    {{"--folder=/srv/inbox"}, CommandAction::Run, "", "/srv/inbox"},
    {{"--folder", "a b", "--folder=c"}, CommandAction::Run, "", "c"},
    {{"--folder", "-x"}, CommandAction::Run, "", "-x"},
    {{"--folder", "inbox", "--"}, CommandAction::Run, "", "inbox"},
    {{"--folder", "inbox", "--help"}, CommandAction::ShowHelp, "", ""},
    {{"--folder"}, CommandAction::UsageError, "option '--folder' needs a value", ""},
    {{"--folder="}, CommandAction::UsageError, "option '--folder' needs a value", ""},
    {{"--folder", ""}, CommandAction::UsageError, "option '--folder' needs a value", ""},
    {{"--folder", "inbox", "extra"}, CommandAction::UsageError, "unexpected argument 'extra'; dravapp takes no arguments", ""},
    {{"--fold", "inbox"}, CommandAction::UsageError, "unknown option '--fold'", ""},
    // --list: the folder after it, else --folder's, else the current one; names starting with
    // '-' after "--".
    {{"--list"}, CommandAction::List, "", "", "."},
    {{"--list", "/srv/inbox"}, CommandAction::List, "", "", "/srv/inbox"},
    {{"--list", "--json", "in box"}, CommandAction::List, "", "", "in box", true},
    {{"--json", "--list"}, CommandAction::List, "", "", ".", true},
    {{"--folder", "/srv/inbox", "--list"}, CommandAction::List, "", "/srv/inbox", "/srv/inbox"},
    {{"--folder", "/srv/inbox", "--list", "old"}, CommandAction::List, "", "/srv/inbox", "old"},
    {{"--list", "--", "-inbox"}, CommandAction::List, "", "", "-inbox"},
    {{"--list", "--help"}, CommandAction::ShowHelp, ""},
    {{"--list", "a", "b"}, CommandAction::UsageError, "unexpected argument 'b'; --list takes one folder"},
    {{"inbox", "--list"}, CommandAction::UsageError, "unexpected argument 'inbox'; dravapp takes no arguments"},
    {{"--list", ""}, CommandAction::UsageError, "the folder to list is an empty name"},
    {{"--list", "-x"}, CommandAction::UsageError, "unknown option '-x'"},
    {{"--list=x"}, CommandAction::UsageError, "option '--list' takes no value"},
    {{"--json"}, CommandAction::UsageError, "option '--json' goes with '--list'"},

    // --collect DEST: from the folder after it, else --folder's, else the current one.
    {{"--collect", "/srv/collected"}, CommandAction::Collect, "", "", "."},
    {{"--collect=out", "/srv/inbox"}, CommandAction::Collect, "", "", "/srv/inbox"},
    {{"--folder", "in", "--collect", "out"}, CommandAction::Collect, "", "in", "in"},
    {{"--collect", "out", "--", "-inbox"}, CommandAction::Collect, "", "", "-inbox"},
    {{"--collect"}, CommandAction::UsageError, "option '--collect' needs a value"},
    {{"--collect", "out", "a", "b"}, CommandAction::UsageError, "unexpected argument 'b'; --collect takes one folder to collect from"},
    {{"--collect", "out", ""}, CommandAction::UsageError, "the folder to collect from is an empty name"},
    {{"--collect", "out", "--list"}, CommandAction::UsageError, "options '--list' and '--collect' go one at a time"},
    {{"--collect", "out", "--json"}, CommandAction::UsageError, "option '--json' goes with '--list'"},

    // The idle timeout, in whole minutes.
    {{"--idle-timeout", "10"}, CommandAction::Run, "", "", "", false, 10},
    {{"--idle-timeout=1", "--folder", "in"}, CommandAction::Run, "", "in", "", false, 1},
    {{"--idle-timeout", "5", "--idle-timeout", "0010080"}, CommandAction::Run, "", "", "", false, 10080},
    {{"--idle-timeout", "10", "--help"}, CommandAction::ShowHelp, ""},
    {{"--idle-timeout"}, CommandAction::UsageError, "option '--idle-timeout' needs a value"},
    {{"--idle-timeout", "0"}, CommandAction::UsageError, "option '--idle-timeout' needs a whole number of minutes from 1 to 10080, not '0'"},
    {{"--idle-timeout", "10081"}, CommandAction::UsageError, "option '--idle-timeout' needs a whole number of minutes from 1 to 10080, not '10081'"},
    {{"--idle-timeout", "-5"}, CommandAction::UsageError, "option '--idle-timeout' needs a whole number of minutes from 1 to 10080, not '-5'"},
    {{"--idle-timeout", "1.5"}, CommandAction::UsageError, "option '--idle-timeout' needs a whole number of minutes from 1 to 10080, not '1.5'"},
    {{"--idle-timeout", "10m"}, CommandAction::UsageError, "option '--idle-timeout' needs a whole number of minutes from 1 to 10080, not '10m'"},
    {{"--idle-timeout", "99999999999"}, CommandAction::UsageError, "option '--idle-timeout' needs a whole number of minutes from 1 to 10080, not '99999999999'"},
    // A bulletin board's door: the drop file, and the board's port.
    {{"--door", "/bbs/node1/door32.sys", "--folder", "in"}, CommandAction::Run, "", "in", "", false, 0, "/bbs/node1/door32.sys"},
    {{"--door=drop", "--door-connect", "2101", "--idle-timeout", "5"}, CommandAction::Run, "", "", "", false, 5, "drop", 2101},
    {{"--door", "drop", "--door-connect=65535"}, CommandAction::Run, "", "", "", false, 0, "drop", 65535},
    {{"--door"}, CommandAction::UsageError, "option '--door' needs a value"},
    {{"--door-connect", "2101"}, CommandAction::UsageError, "option '--door-connect' goes with '--door'"},
    {{"--door", "drop", "--list"}, CommandAction::UsageError, "option '--door' does not go with '--list'"},
    {{"--door", "drop", "--door-connect", "0"}, CommandAction::UsageError, "option '--door-connect' needs a port number from 1 to 65535, not '0'"},
    {{"--door", "drop", "--door-connect", "65536"}, CommandAction::UsageError, "option '--door-connect' needs a port number from 1 to 65535, not '65536'"},
    {{"--door", "drop", "--door-connect", "telnet"}, CommandAction::UsageError, "option '--door-connect' needs a port number from 1 to 65535, not 'telnet'"},
};

// Carries nothing but the row type; each row becomes a test of its own, so one failing row does
// not hide the next.
class CommandLineTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTest, DecidesAsTheFirstDecidingArgumentSays) {
  const CommandLine command = ParseCommandLine(GetParam().arguments);
  EXPECT_EQ(command.action, GetParam().action);
  // The message is matched to the letter, escapes included: a tab and byte 127 in "a\tb\x7f" must
  // come out as the visible characters \x09 and \x7F, two upper-case hex digits each.
  EXPECT_EQ(command.error, GetParam().error);
  // A deciding --help or a usage error drops what was read before it: "--folder inbox --help"
  // expects an empty folder here, though "--folder inbox" alone expects "inbox".
  EXPECT_EQ(command.folder, GetParam().folder);
  // An operand wins over --folder without changing it: "--folder /srv/inbox --list old" expects
  // "old" here and "/srv/inbox" in folder.
  EXPECT_EQ(command.list_folder, GetParam().list_folder);
  EXPECT_EQ(command.json, GetParam().json);
  // Leading zeros are accepted and the last value holds, so 5 followed by 0010080 gives 10080. The
  // row with 99999999999, too large for a 32-bit int, has to be refused, not wrapped into range.
  EXPECT_EQ(command.idle_timeout_minutes, GetParam().idle_timeout_minutes);
  EXPECT_EQ(command.door, GetParam().door);
  EXPECT_EQ(command.door_port, GetParam().door_port);
}

// No name generator is given, so GoogleTest names the tests by row index from 0; a row inserted in
// the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, ::testing::ValuesIn(kCommandCases));

TEST(CommandLineTexts, HelpNamesTheOptionsKeysFileAndEnvironment) {
  const std::string help = HelpText();
  // Plain substring search in no particular order, so the help can be rearranged freely as long as
  // these spellings, placeholders included, remain.
  for (const char* part : {"Usage: dravapp", "--help", "--version", "--folder DIR", "--list [DIR]", "--json", "--collect DEST [DIR]", "--idle-timeout MINUTES", "--door DROPFILE", "--door-connect PORT", "Escape", "Enter", "Alt+D", "Ctrl-Y", "Ctrl-C", ".APP",
                           "current folder", "TERM", "LANG", "LC_ALL", "NO_COLOR", "dravapp(1)"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  // The loop below measures a line only when it finds its newline, so without this check an
  // unterminated last line would go unmeasured.
  EXPECT_EQ(help.back(), '\n');
  std::size_t start = 0;
  // For "ab\ncd\n" the newlines are found at 2 and 5, giving two lines of length 2; the search
  // from 6 then finds nothing and ends the loop. The newline is not counted, so 79 bytes pass and
  // 80 fail.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LT(end - start, 80u) << help.substr(start, end - start);
}

TEST(CommandLineTexts, VersionIsOneLineWithTheProjectVersion) {
  // DRAVAPP_VERSION has to be a string literal macro, because it is joined to its neighbours by
  // literal concatenation.
  EXPECT_EQ(VersionText(), "dravapp " DRAVAPP_VERSION "\n");
  // Needed beside the line above, which an empty version on both sides would satisfy.
  EXPECT_NE(std::string(DRAVAPP_VERSION), "");
}

TEST(CommandLineTexts, UsageErrorPointsToHelp) {
  // The error comes from a real parse, so this also ties the two functions together: the parser
  // gives the bare message, and UsageErrorText adds the program's name before it and the hint
  // after it.
  EXPECT_EQ(UsageErrorText(ParseCommandLine(std::vector<std::string_view>{"-x"})),
            "dravapp: unknown option '-x'\nTry 'dravapp --help' for more information.\n");
}

}  // namespace
}  // namespace dravapp
