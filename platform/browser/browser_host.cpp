// The browser host's C++ half; its JavaScript half (browser_host.js) draws, sleeps, sounds and
// listens to the page, and calls the entry points at the bottom as events come.
#include "platform/browser/browser_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/browser/page_text.h"

namespace dravapp {

namespace {

BrowserHost* running = nullptr;

constexpr int kBellTone_hz = 500;
constexpr int kBellLength_ms = 50;

// clang-format off
EM_JS(void, JsAttach, (double cursor_blink_half_ms), { Module.dravappHost.attach(cursor_blink_half_ms); });
EM_JS(void, JsDetach, (int exit_code, const char* message), {
  Module.dravappHost.detach(exit_code, UTF8ToString(message));
});
EM_JS(void, JsDraw, (const std::uint8_t* pixels, int x, int y, int width, int height, const Cell* cells), {
  Module.dravappHost.draw(pixels, x, y, width, height, cells);
});
EM_JS(void, JsCursor, (int x, int y, int width, int height, int rgb), {
  Module.dravappHost.cursor(x, y, width, height, rgb);
});
EM_JS(void, JsText, (const char* utf8, int cursor_row), { Module.dravappHost.text(UTF8ToString(utf8), cursor_row); });
EM_ASYNC_JS(void, JsSleep, (double timeout_ms), { await Module.dravappHost.sleep(timeout_ms); });
EM_JS(void, JsWake, (), { Module.dravappHost.wake(); });
EM_JS(void, JsTone, (int tone_hz, int length_ms), { Module.dravappHost.tone(tone_hz, length_ms); });
// clang-format on

}  // namespace

BrowserHost::BrowserHost() : start_ms_(emscripten_get_now()) {
  cursor_.start_line = CursorState::kCursorOff;  // until the program shows its own
  // The canvas starts black, as this page is: drawn now, off the clock, so that the first
  // step of the first reveal costs only its own rows.
  TextPage blank;
  blank.cells.fill(Cell{' ', MakeAttribute(LightGrey, Black)});
  screen_.Draw(blank, Millis{0});
  running = this;
  JsAttach(kCursorBlinkHalf_ms);
}

BrowserHost::~BrowserHost() {
  if (running == this) running = nullptr;
}

BrowserHost* BrowserHost::Running() { return running; }

void BrowserHost::Finish(int exit_code, const std::string& message) {
  ToneOff();
  Show();
  running = nullptr;
  JsDetach(exit_code, message.c_str());
}

Millis BrowserHost::Now() { return Millis{static_cast<Millis::rep>(emscripten_get_now() - start_ms_)}; }

void BrowserHost::Present(const TextPage& page, const CursorState& cursor) {
  // Only kept here: the drawing happens once the program waits, after its deadline is set.
  page_ = page;
  cursor_ = cursor;
}

void BrowserHost::Show() {
  const PixelRect changed = screen_.Draw(page_, Now());
  if (!changed.Empty()) JsDraw(screen_.Pixels(), changed.x, changed.y, changed.width, changed.height, page_.cells.data());
  const std::optional<CursorBox> box = CursorBoxOf(page_, cursor_);
  // The text goes with every picture, and with a cursor that moved to another row: the row a
  // field is edited on is the one read out.
  const int cursor_row = box ? cursor_.row : 0;
  if (!changed.Empty() || cursor_row != text_cursor_row_) {
    text_cursor_row_ = cursor_row;
    JsText(PageText(page_).c_str(), cursor_row);
  }
  if (box == shown_cursor_) return;
  shown_cursor_ = box;
  if (box) JsCursor(box->rect.x, box->rect.y, box->rect.width, box->rect.height, static_cast<int>(box->rgb));
  else JsCursor(0, 0, 0, 0, 0);
}

void BrowserHost::Sleep(std::optional<Millis> wake) {
  const Millis now = Now();
  if (const auto blink = screen_.NextBlinkChange(page_, now); blink && (!wake || *blink < *wake)) wake = blink;
  if (!events_.empty() && (!wake || click_ends_ < *wake)) wake = click_ends_;
  // Timed from the exact clock: a timeout cut short by Now()'s whole milliseconds would end in
  // a second wait of under a millisecond, which the browser stretches to 4 ms.
  const double left_ms = wake ? static_cast<double>(wake->count()) - (emscripten_get_now() - start_ms_) : -1.0;
  JsSleep(wake ? std::ceil(std::max(0.0, left_ms)) : -1.0);
}

void BrowserHost::WaitUntil(Millis deadline, PcInput& input) {
  for (;;) {
    Show();
    Deliver(input);
    if (Now() >= deadline) return;
    Sleep(deadline);
  }
}

void BrowserHost::WaitForInput(PcInput& input) {
  for (;;) {
    Show();
    if (Deliver(input)) return;
    Sleep(std::nullopt);
  }
}

void BrowserHost::WaitForInputUntil(Millis deadline, PcInput& input) {
  for (;;) {
    Show();
    if (Deliver(input) || Now() >= deadline) return;
    Sleep(deadline);
  }
}

void BrowserHost::PollInput(PcInput& input) { Deliver(input); }

void BrowserHost::ToneOn(int tone_hz) { JsTone(tone_hz, -1); }
void BrowserHost::ToneOff() { JsTone(0, 0); }

void BrowserHost::Push(Event event) {
  events_.push_back(event);
  JsWake();
}

bool BrowserHost::KeyDown(std::string_view code, std::string_view key, int modifiers) {
  const BrowserKey mapped = MapKeyDown(code, key, modifiers);
  switch (mapped.kind) {
    case BrowserKey::Kind::Pass: return false;
    case BrowserKey::Kind::Stroke: Push(mapped.stroke); break;
    case BrowserKey::Kind::Break: Push(BreakPress{}); break;
    case BrowserKey::Kind::Refused: JsTone(kBellTone_hz, kBellLength_ms); break;
  }
  return true;
}

void BrowserHost::Text(std::string_view utf8) {
  for (const BrowserKey& k : MapText(utf8)) {
    if (k.kind == BrowserKey::Kind::Stroke) Push(k.stroke);
    else JsTone(kBellTone_hz, kBellLength_ms);
  }
}

void BrowserHost::PointerMoved(int dx_px, int dy_px) { Push(PointerMove{dx_px, dy_px}); }
void BrowserHost::ButtonChanged(MouseButton button, bool down) { Push(ButtonChange{button, down}); }

bool BrowserHost::Deliver(PcInput& input) {
  bool delivered = false;
  while (!events_.empty()) {
    const Event& event = events_.front();
    if (const auto* key = std::get_if<KeyStroke>(&event)) {
      input.PushKey(*key);
    } else if (std::holds_alternative<BreakPress>(event)) {
      input.RaiseBreak();
    } else if (const auto* move = std::get_if<PointerMove>(&event)) {
      input.MovePointer(move->dx_px, move->dy_px);
    } else if (const auto* change = std::get_if<ButtonChange>(&event)) {
      if (!change->down && Now() < click_ends_) break;
      input.SetButton(change->button, change->down);
      if (change->down) click_ends_ = Now() + kShortestClick;
    }
    events_.pop_front();
    delivered = true;
  }
  return delivered;
}

}  // namespace dravapp

// The entry points of the page's events. Each answers at once; the sleeping program wakes.
extern "C" {

EMSCRIPTEN_KEEPALIVE int dravapp_key_down(const char* code, const char* key, int modifiers) {
  auto* host = dravapp::BrowserHost::Running();
  return host != nullptr && host->KeyDown(code, key, modifiers) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void dravapp_text(const char* utf8) {
  if (auto* host = dravapp::BrowserHost::Running()) host->Text(utf8);
}

EMSCRIPTEN_KEEPALIVE void dravapp_pointer_moved(int dx_px, int dy_px) {
  if (auto* host = dravapp::BrowserHost::Running()) host->PointerMoved(dx_px, dy_px);
}

EMSCRIPTEN_KEEPALIVE void dravapp_button_changed(int button, int down) {
  if (auto* host = dravapp::BrowserHost::Running())
    host->ButtonChanged(button == 0 ? dravapp::MouseButton::Left : dravapp::MouseButton::Right, down != 0);
}

}  // extern "C"
