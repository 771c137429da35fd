// Which room of the tree may include which, and which system headers each room may use. The
// layering test holds every #include of the tree to this table, the one place it is written.
#pragma once

#include <string_view>

namespace dravapp::layering {

struct Room {
  std::string_view name;
  // A folder ("platform/pc/") or one file ("shell/main.cpp"); a file belongs to the room with
  // the longest match.
  std::string_view path;
  // The rooms it may include besides itself, by name; "*" for any.
  std::string_view may_include;
  // The system header groups (kHeaderGroups) it may use besides the unrestricted rest; "*" for
  // any.
  std::string_view headers;
  // Single files of other rooms it may include as well.
  std::string_view also_files = {};
};

// From the top down: shell -> applications -> screens -> the PC (applications also use the DOS
// services); every host stands on the PC alone, and only the program's entries pick a host.
inline constexpr Room kRooms[] = {
    // room            where                       may include                              headers
    {"shell",         "shell/",                  "applications screens dos pc",            ""},
    {"entry",         "shell/main.cpp",          "shell applications screens dos pc terminal door", ""},
    {"browser entry", "shell/browser_main.cpp",  "shell applications screens dos pc browser",  "browser"},
    {"applications",  "applications/",           "screens dos pc",                         ""},
    {"screens",       "screens/",                "pc",                                     ""},
    {"dos",           "platform/dos/",           "pc",                                     "files posix"},
    {"pc",            "platform/pc/",            "",                                       ""},
    {"terminal",      "platform/terminal/",      "pc terminal-core terminal-tty",      "tty posix"},
    // The terminal host's pure pieces, which the tests drive without a tty: the input parser,
    // the renderer and its colours, the link pacer, the start-up conversation with its
    // questions and width probe, and the capabilities they are handed (read from terminfo by
    // terminal_caps.cpp, which stays with the tty).
    {"terminal-core", "platform/terminal/input_parser.h",          "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/input_parser.cpp",        "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/renderer.h",              "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/renderer.cpp",            "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/colours.h",               "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/colours.cpp",             "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/link_pacer.h",            "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/link_pacer.cpp",          "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/terminal_caps.h",         "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/start_conversation.h",    "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/start_conversation.cpp",  "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/start_questions.h",       "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/start_questions.cpp",     "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/ambiguous_width.h",       "pc terminal-core", ""},
    {"terminal-core", "platform/terminal/ambiguous_width.cpp",     "pc terminal-core", ""},
    // The tty's pieces the terminal host and the door share: the raw mode, and the crash
    // restore with the write loop it uses (the terminal given back from a signal's handler).
    {"terminal-tty", "platform/terminal/crash_restore.h",   "terminal-tty", "tty posix"},
    {"terminal-tty", "platform/terminal/crash_restore.cpp", "terminal-tty", "tty posix"},
    {"terminal-tty", "platform/terminal/write_all.h",       "terminal-tty", "tty posix"},
    {"terminal-tty", "platform/terminal/write_all.cpp",     "terminal-tty", "tty posix"},
    {"terminal-tty", "platform/terminal/raw_mode.h",        "terminal-tty", "tty posix"},
    {"terminal-tty", "platform/terminal/raw_mode.cpp",      "terminal-tty", "tty posix"},
    // A bulletin board's door: the terminal room's pure pieces on the board's line (a tty, a
    // pipe or a socket), and the drop file the board writes.
    {"door",          "platform/door/",          "pc terminal-core terminal-tty",      "tty posix files sockets"},
    {"virtual",       "platform/virtual/",       "pc",                                     ""},
    {"browser",       "platform/browser/",       "pc",                                     "browser"},
    // The crunch tool builds the decoder in from its source (the screens library needs the
    // tool's output first), reads and writes the art files, and compares fonts with the PC's VGA font.
    {"tools",         "tools/",                  "pc",                                     "streams",
     "screens/crunched.h"},
    // The pictures tool runs the whole program on the virtual host, as the tests and benchmarks do.
    {"screenshots",   "tools/screenshots/",      "shell applications screens dos pc virtual", "streams"},
    {"tests",         "tests/",                  "*",                                      "*"},
    {"bench",         "bench/",                  "*",                                      "*"},
};

struct HeaderGroup {
  std::string_view name;
  std::string_view headers;  // "dir/" stands for every header under dir
};

// System headers only some rooms may use: the terminal host alone touches ncurses and the tty,
// the DOS services alone the file system. Every other system header is open to all. fcntl.h is
// in both: the tty's own flags (a non-blocking tty) are set with it too.
inline constexpr HeaderGroup kHeaderGroups[] = {
    {"tty", "curses.h ncurses.h ncursesw/ term.h termios.h sys/ioctl.h poll.h sys/select.h langinfo.h pty.h "
            "csignal signal.h fcntl.h"},
    {"files", "fcntl.h sys/stat.h sys/file.h sys/statvfs.h dirent.h filesystem fstream"},
    {"posix", "unistd.h"},  // file calls for the DOS services, reads and writes of the tty for the terminal
    {"streams", "fstream"},
    {"sockets", "sys/socket.h netinet/in.h netinet/tcp.h arpa/inet.h sys/un.h netdb.h"},
    {"browser", "emscripten.h emscripten/"},
};

}  // namespace dravapp::layering
