// Signal handlers of the terminal host, and the emergency restore they share with atexit.
#include "platform/terminal/signals.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "platform/terminal/write_all.h"

namespace dravapp::terminal_signals {

namespace {

constexpr auto kDeferred = std::to_array({SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP});
constexpr auto kCrash = std::to_array({SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT});

volatile sig_atomic_t g_interrupt = 0;
volatile sig_atomic_t g_ending = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_suspend = 0;

// What a crash writes, prepared beforehand: no allocation or formatting in a handler. It starts
// with CAN, which ends any escape sequence the crash cut off half-sent, so that the terminal
// reads the restore as its own. The buffer is made as large as each arming needs (while
// disarmed, so no handler reads it meanwhile): the restore is never cut short. It is never
// freed, as the exit's restore may run after static objects are gone.
constexpr char kCancel = '\x18';
char* g_restore = nullptr;
std::size_t g_restore_capacity = 0;
std::size_t g_restore_size = 0;
termios g_shell_mode{};
volatile sig_atomic_t g_armed = 0;
bool g_installed = false;
bool g_atexit_registered = false;

sigset_t g_deferred_set;
sigset_t g_program_mask;
sigset_t g_wait_mask;
std::array<struct sigaction, kDeferred.size()> g_old_deferred{};
std::array<struct sigaction, kCrash.size()> g_old_crash{};

// Async-signal-safe: write() and tcsetattr() only.
void RestoreNow() {
  if (!g_armed) return;
  g_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);  // the buffer is read only once armed
  WriteAll(STDOUT_FILENO, g_restore, g_restore_size);
  tcsetattr(STDIN_FILENO, TCSANOW, &g_shell_mode);
}

void OnDeferred(int signal) {
  switch (signal) {
    case SIGINT: g_interrupt = 1; break;
    case SIGWINCH: g_resize = 1; break;
    case SIGTSTP: g_suspend = 1; break;
    default: g_ending = signal; break;
  }
}

// Installed with SA_RESETHAND: raising again, after the restore, dies by the default action.
void OnCrash(int signal) {
  const int saved_errno = errno;
  RestoreNow();
  errno = saved_errno;
  raise(signal);
}

void SetAction(int signal, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, old);
}

}  // namespace

void Install() {
  if (g_installed) return;
  g_installed = true;
  g_interrupt = 0;
  g_ending = 0;
  g_resize = 0;
  g_suspend = 0;
  sigemptyset(&g_deferred_set);
  for (int s : kDeferred) sigaddset(&g_deferred_set, s);
  sigprocmask(SIG_BLOCK, &g_deferred_set, &g_program_mask);
  g_wait_mask = g_program_mask;
  for (int s : kDeferred) sigdelset(&g_wait_mask, s);
  for (std::size_t i = 0; i < kDeferred.size(); ++i) SetAction(kDeferred[i], OnDeferred, SA_RESTART, &g_old_deferred[i]);
  for (std::size_t i = 0; i < kCrash.size(); ++i) SetAction(kCrash[i], OnCrash, static_cast<int>(SA_RESETHAND), &g_old_crash[i]);
  if (!g_atexit_registered) {
    g_atexit_registered = true;
    std::atexit(RestoreNow);  // an exit that skips the host still gives the terminal back
  }
}

void Arm(std::string_view restore, const termios& shell_mode) {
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
  g_shell_mode = shell_mode;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_armed = 1;
}

std::string_view Armed() { return g_armed ? std::string_view(g_restore, g_restore_size) : std::string_view(); }

void Disarm() { g_armed = 0; }

const sigset_t* WaitMask() { return &g_wait_mask; }

Arrived Take() {
  Arrived arrived;
  arrived.interrupt = g_interrupt != 0;
  arrived.ending = g_ending;
  arrived.resize = g_resize != 0;
  arrived.suspend = g_suspend != 0;
  g_interrupt = 0;
  g_ending = 0;
  g_resize = 0;
  g_suspend = 0;
  return arrived;
}

void StopHere() {
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  SetAction(SIGTSTP, SIG_DFL, 0, nullptr);
  raise(SIGTSTP);  // pending while blocked; stops the process as soon as it is let through
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  SetAction(SIGTSTP, OnDeferred, SA_RESTART, nullptr);
}

void Uninstall() {
  if (!g_installed) return;
  g_installed = false;
  g_armed = 0;
  // Let anything still pending reach the flag handlers, then put the old ones back.
  sigprocmask(SIG_UNBLOCK, &g_deferred_set, nullptr);
  for (std::size_t i = 0; i < kCrash.size(); ++i) sigaction(kCrash[i], &g_old_crash[i], nullptr);
  for (std::size_t i = 0; i < kDeferred.size(); ++i) sigaction(kDeferred[i], &g_old_deferred[i], nullptr);
  sigprocmask(SIG_SETMASK, &g_program_mask, nullptr);
}

void DieBy(int signal) {
  Uninstall();
  SetAction(signal, SIG_DFL, 0, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal);
}

}  // namespace dravapp::terminal_signals
