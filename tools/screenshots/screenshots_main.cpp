// dravapp_screenshots: runs the program on the virtual host and writes the page the user sees
// at the moments the README shows, each as a BinaryText file, and the frames of the title's
// reveal with the time each stands. docs/make-pictures turns them into PNGs, and the frames,
// once drawn, into an animated GIF with the tool's second form.
// Usage: dravapp_screenshots OUT_DIR
//        dravapp_screenshots gif OUT.gif TIMES FRAME.ppm...
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc/input.h"
#include "platform/virtual/virtual_host.h"
#include "shell/program.h"
#include "tools/screenshots/animated_gif.h"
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

// How long the last frame of the title's animation stands before it plays again: the menu, as
// the user then sees it, held long enough to read.
constexpr Millis kLastFrameHeld{4000};

struct ShownFrame {
  TextPage page;
  Millis shown;
};

// Start-up to the menu: the title rising over the cleared page, its hold and the menu, each
// frame with the time it stood on the virtual clock. Frames of one moment are one frame.
std::vector<ShownFrame> TitleReveal() {
  VirtualHost host;
  try {
    RunProgram(host);
  } catch (const ScriptEnded&) {
  }
  std::vector<ShownFrame> frames;
  const auto& shown = host.Frames();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i + 1 < shown.size() && shown[i + 1].at == shown[i].at) continue;
    frames.push_back({shown[i].page, i + 1 < shown.size() ? shown[i + 1].at - shown[i].at : kLastFrameHeld});
  }
  return frames;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read " + path);
  return bytes.str();
}

// The pages as BinaryText files in OUT_DIR (NAME.bin), the title's frames beside them
// (title_reveal_000.frame on, BinaryText too) with the milliseconds each stands, one a line, in
// title_reveal.times.
void WritePages(const std::string& dir) {
  for (const Moment& moment : kMoments) {
    Write(dir + "/" + moment.name + ".bin",
          BinaryTextWithSauce(PageAt(moment), {moment.title, "dravapp", "dravlens tovask"}));
  }
  const std::vector<ShownFrame> frames = TitleReveal();
  std::string times;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::string number = std::to_string(i);
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
    Write(dir + "/title_reveal_" + number + ".frame",
          BinaryTextWithSauce(frames[i].page, {"the title rising", "dravapp", "dravlens tovask"}));
    times += std::to_string(frames[i].shown.count()) + "\n";
  }
  Write(dir + "/title_reveal.times", times);
}

void WriteGif(const std::string& out, const std::string& times_path, const std::vector<std::string>& frame_paths) {
  std::istringstream times(Read(times_path));
  std::vector<TimedImage> frames;
  for (const auto& path : frame_paths) {
    int shown_ms = 0;
    if (!(times >> shown_ms)) throw std::runtime_error(times_path + " gives fewer times than there are frames");
    frames.push_back({ReadPpm(Read(path)), shown_ms});
  }
  Write(out, AnimatedGif(frames));
}

}  // namespace
}  // namespace dravapp

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 1) {
      dravapp::WritePages(args[0]);
      return 0;
    }
    if (args.size() >= 4 && args[0] == "gif") {
      dravapp::WriteGif(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
      return 0;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dravapp_screenshots: %s\n", error.what());
    return 1;
  }
  std::fputs("usage: dravapp_screenshots OUT_DIR\n       dravapp_screenshots gif OUT.gif TIMES FRAME.ppm...\n", stderr);
  return 2;
}
