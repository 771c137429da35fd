// The crash handlers and the restore they share with atexit.
#include "platform/terminal/crash_restore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/write_all.h"

namespace dravapp::crash_restore {

namespace {

constexpr auto kCrash = std::to_array({SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT});

// What a crash writes, prepared beforehand: no allocation or formatting in a handler. It starts
// with CAN, which ends any escape sequence the crash cut off half-sent, so that the terminal
// reads the restore as its own. The buffer is made as large as each arming needs (while
// disarmed, so no handler reads it meanwhile): the restore is never cut short. It is never
// freed, as the exit's restore may run after static objects are gone.
constexpr char kCancel = '\x18';
char* g_restore = nullptr;
std::size_t g_restore_capacity = 0;
std::size_t g_restore_size = 0;
int g_out_fd = -1;
int g_tty_fd = -1;
termios g_mode{};
volatile sig_atomic_t g_armed = 0;
bool g_installed = false;
bool g_atexit_registered = false;
std::array<struct sigaction, kCrash.size()> g_old{};

// Async-signal-safe: write() and tcsetattr() only.
void RestoreNow() {
  if (!g_armed) return;
  g_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);  // the buffer is read only once armed
  WriteAll(g_out_fd, g_restore, g_restore_size);
  if (g_tty_fd >= 0) tcsetattr(g_tty_fd, TCSANOW, &g_mode);
}

// Installed with SA_RESETHAND: raising again, after the restore, dies by the default action.
void OnCrash(int signal) {
  const int saved_errno = errno;
  RestoreNow();
  errno = saved_errno;
  raise(signal);
}

}  // namespace

void Install() {
  if (g_installed) return;
  g_installed = true;
  for (std::size_t i = 0; i < kCrash.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = OnCrash;
    sigfillset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigaction(kCrash[i], &action, &g_old[i]);
  }
  if (!g_atexit_registered) {
    g_atexit_registered = true;
    std::atexit(RestoreNow);  // an exit that skips the host still gives the terminal back
  }
}

void Arm(std::string_view restore, int out_fd, int tty_fd, const termios& mode) {
  g_armed = 0;
  // A handler that comes now finds the restore disarmed; the fences keep the compiler from
  // moving the filling of the buffer before the disarming or after the arming.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const std::size_t size = 1 + restore.size();
  if (size > g_restore_capacity) {
    delete[] g_restore;
    g_restore_capacity = std::max<std::size_t>(size, 1024);
    g_restore = new char[g_restore_capacity];
  }
  g_restore[0] = kCancel;
  std::memcpy(g_restore + 1, restore.data(), restore.size());
  g_restore_size = size;
  g_out_fd = out_fd;
  g_tty_fd = tty_fd;
  g_mode = mode;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_armed = 1;
}

std::string_view Armed() { return g_armed ? std::string_view(g_restore, g_restore_size) : std::string_view(); }

void Disarm() { g_armed = 0; }

void Uninstall() {
  if (!g_installed) return;
  g_installed = false;
  g_armed = 0;
  for (std::size_t i = 0; i < kCrash.size(); ++i) sigaction(kCrash[i], &g_old[i], nullptr);
}

}  // namespace dravapp::crash_restore
