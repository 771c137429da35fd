// dravapp_screenshots: runs the program on the virtual host and writes the page the user sees
// at the moments the README shows, each as a BinaryText file. docs/make-pictures turns them
// into PNGs. Usage: dravapp_screenshots OUT_DIR
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "platform/pc/input.h"
#include "platform/virtual/virtual_host.h"
#include "shell/program.h"
#include "tools/screenshots/binary_text.h"

namespace dravapp {
namespace {

void Answer(VirtualHost& host, std::string_view text) {
  host.Type(text);
  host.Press(keys::Enter);
}

struct Moment {
  const char* name;   // the file's name, without .bin
  const char* title;  // its SAUCE title
  std::function<void(VirtualHost&)> script;  // the input; the moment is where it runs out
};

const Moment kMoments[] = {
    {"title", "the title and the menu", [](VirtualHost&) {}},
    {"ansi_artist_form", "the ansi artist form, a field in edit",
     [](VirtualHost& host) {
       host.Press(keys::Enter);
       Answer(host, "Lord Nikke");
       Answer(host, "Nikke");
       Answer(host, "6");
       Answer(host, "Mirage Arts, Bluefire");
       Answer(host, "none");
       Answer(host, "TheDraw");
       host.Type("the Grey Ow");
     }},
    {"ascii_artist_form", "the ascii artist form",
     [](VirtualHost& host) {
       host.Press(keys::Right);
       host.Press(keys::Enter);
     }},
    {"other_form", "the other form, nothing saved",
     [](VirtualHost& host) {
       for (int i = 0; i < 4; ++i) host.Press(keys::Right);
       host.Press(keys::Enter);
       for (int field = 0; field < 11; ++field) host.Press(keys::Enter);
     }},
    {"closing", "the closing screen", [](VirtualHost& host) { host.Press(keys::Escape); }},
};

// The page last shown: where the program ended, or where it waited for input the script no
// longer had.
TextPage PageAt(const Moment& moment) {
  VirtualHost host;
  host.KeepFrames(false);
  moment.script(host);
  try {
    RunProgram(host);
  } catch (const ScriptEnded&) {
  }
  return host.Frames().back().page;
}

}  // namespace
}  // namespace dravapp

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: dravapp_screenshots OUT_DIR\n", stderr);
    return 2;
  }
  for (const dravapp::Moment& moment : dravapp::kMoments) {
    const std::string bytes = dravapp::BinaryTextWithSauce(dravapp::PageAt(moment),
                                                           {moment.title, "dravapp", "dravlens tovask"});
    const std::string path = std::string(argv[1]) + "/" + moment.name + ".bin";
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "dravapp_screenshots: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
