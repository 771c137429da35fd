// Signal handlers of the terminal host; the crash restore is crash_restore's.
#include "platform/terminal/signals.h"

#include <array>

#include <unistd.h>

#include "platform/terminal/crash_restore.h"

namespace dravapp::terminal_signals {

namespace {

// Turns SIGINT, SIGTERM, SIGHUP, SIGWINCH and SIGTSTP into flags that the host collects when it
// chooses. Install blocks them and sets the handlers; a wait under WaitMask lets them through,
// OnDeferred records them, and Take hands the record over and clears it. Crash handling is passed
// on to crash_restore. Uninstall puts back the saved handlers and mask, and DieBy relies on that
// before it ends the process.
constexpr auto kDeferred = std::to_array({SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP});

volatile sig_atomic_t g_interrupt = 0;
volatile sig_atomic_t g_ending = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_suspend = 0;

bool g_installed = false;

sigset_t g_deferred_set;
sigset_t g_program_mask;
sigset_t g_wait_mask;
std::array<struct sigaction, kDeferred.size()> g_old_deferred{};

void OnDeferred(int signal) {
  switch (signal) {
    case SIGINT: g_interrupt = 1; break;
    case SIGWINCH: g_resize = 1; break;
    case SIGTSTP: g_suspend = 1; break;
    // SIGTERM or SIGHUP: the number itself is kept for DieBy, and if both arrive before Take, the
    // later handled one wins.
    default: g_ending = signal; break;
  }
}

void SetAction(int signal, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  // With every signal blocked while a handler runs, handlers set here do not nest.
  sigfillset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, old);
}

}  // namespace

void Install() {
  // A second pass would save our own handlers and blocked mask as the program's.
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
  // Removed even if the program itself had them blocked, so a wait can always be woken.
  for (int s : kDeferred) sigdelset(&g_wait_mask, s);
  for (std::size_t i = 0; i < kDeferred.size(); ++i) SetAction(kDeferred[i], OnDeferred, SA_RESTART, &g_old_deferred[i]);
  crash_restore::Install();
}

void Arm(std::string_view restore, const termios& shell_mode) {
  crash_restore::Arm(restore, STDOUT_FILENO, STDIN_FILENO, shell_mode);
}

std::string_view Armed() { return crash_restore::Armed(); }

void Disarm() { crash_restore::Disarm(); }

const sigset_t* WaitMask() { return &g_wait_mask; }

Arrived Take() {
  Arrived arrived;
  arrived.interrupt = g_interrupt != 0;
  arrived.ending = g_ending;
  arrived.resize = g_resize != 0;
  arrived.suspend = g_suspend != 0;
  // Clearing after reading loses no signal as long as the deferred ones are blocked here.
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
  // The stop happens inside this call, which returns after SIGCONT.
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  SetAction(SIGTSTP, OnDeferred, SA_RESTART, nullptr);
}

void Uninstall() {
  if (!g_installed) return;
  g_installed = false;
  // Let anything still pending reach the flag handlers, then put the old ones back.
  sigprocmask(SIG_UNBLOCK, &g_deferred_set, nullptr);
  crash_restore::Uninstall();
  for (std::size_t i = 0; i < kDeferred.size(); ++i) sigaction(kDeferred[i], &g_old_deferred[i], nullptr);
  sigprocmask(SIG_SETMASK, &g_program_mask, nullptr);
}

void DieBy(int signal) {
  // Must come first: it would otherwise overwrite the default action set next.
  Uninstall();
  SetAction(signal, SIG_DFL, 0, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // Reached only if the signal did not kill; SIGTERM (15) then exits with 143.
  _exit(128 + signal);
}

}  // namespace dravapp::terminal_signals
