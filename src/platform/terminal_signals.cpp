#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace kestro::terminal_signals {

namespace {

// Signal handlers can reach nothing but process-wide state, so this file keeps the one
// copy of what restoring the terminal takes.
struct Restore {
  int fd = -1;
  std::array<char, 1024> bytes{};
  size_t length = 0;
  termios modes{};
  bool haveModes = false;
};
Restore restore;
int selfPipe[2] = {-1, -1};

// The rewrite's temporary file, for the handlers to remove.
struct Guarded {
  std::array<char, 4096> path{};
  volatile sig_atomic_t armed = 0;
};
Guarded guarded;

constexpr int MaxSignal = 65;
std::array<struct sigaction, MaxSignal> previous{};
std::array<bool, MaxSignal> installed{};

constexpr std::array<int, 4> Terminating = {SIGTERM, SIGINT, SIGQUIT, SIGPIPE};
constexpr std::array<int, 5> Crashing = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void RestoreNow() {
  if (restore.fd < 0) return;
  size_t done = 0;
  while (done < restore.length) {
    const ssize_t n = ::write(restore.fd, restore.bytes.data() + done, restore.length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (restore.haveModes) ::tcsetattr(restore.fd, TCSANOW, &restore.modes);
}

void Notify(char event) {
  if (selfPipe[1] < 0) return;
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(selfPipe[1], &event, 1);
  errno = saved;
}

void RemoveGuarded() {
  if (guarded.armed) {
    guarded.armed = 0;
    ::unlink(guarded.path.data());
  }
}

void OnTerminate(int sig, siginfo_t* info, void*) {
  const int saved = errno;
  RemoveGuarded();
  RestoreNow();
  // Die the way the signal says, through whatever handled it before (a sanitizer's
  // report, or the default action). A fault raised by the CPU repeats by itself when
  // the handler returns; a sent signal is sent again.
  struct sigaction old = previous[static_cast<size_t>(sig)];
  if (old.sa_handler == SIG_IGN) old.sa_handler = SIG_DFL;
  ::sigaction(sig, &old, nullptr);
  if (info == nullptr || info->si_code <= 0 ||
      (sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE && sig != SIGILL))
    ::raise(sig);
  errno = saved;
}

void OnStop(int) {
  const int saved = errno;
  RestoreNow();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction mine {};
  ::sigaction(SIGTSTP, &dfl, &mine);
  ::raise(SIGTSTP);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stops here until continued
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  ::sigaction(SIGTSTP, &mine, nullptr);
  Notify('C');
  errno = saved;
}

void OnEvent(int sig) {
  Notify(sig == SIGWINCH ? 'W' : sig == SIGCONT ? 'C' : 'H');
}

void InstallOne(int sig, void (*handler)(int), void (*action)(int, siginfo_t*, void*), bool keepIgnored) {
  struct sigaction old {};
  if (::sigaction(sig, nullptr, &old) != 0) return;
  const size_t slot = static_cast<size_t>(sig);
  // Already ours: the handler changes, what to hand the signal on to stays.
  struct sigaction* keep = installed[slot] ? nullptr : &previous[slot];
  // A signal the parent chose to ignore (nohup, a shell without job control) stays ignored.
  if (keepIgnored && !installed[slot] && old.sa_handler == SIG_IGN && !(old.sa_flags & SA_SIGINFO)) return;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  for (int s : Terminating) sigaddset(&sa.sa_mask, s);
  if (action) {
    sa.sa_sigaction = action;
    sa.sa_flags = SA_SIGINFO;
  } else {
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;
  }
  if (::sigaction(sig, &sa, keep) == 0) installed[slot] = true;
}

void BlockAll(sigset_t& old) {
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
}

}  // namespace

int Install() {
  if (selfPipe[0] < 0) {
    if (::pipe(selfPipe) != 0) {
      selfPipe[0] = selfPipe[1] = -1;
    } else {
      for (int fd : selfPipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
    }
  }
  for (int s : Terminating) InstallOne(s, nullptr, OnTerminate, true);
  for (int s : Crashing) InstallOne(s, nullptr, OnTerminate, false);
  InstallOne(SIGTSTP, OnStop, nullptr, true);
  InstallOne(SIGHUP, OnEvent, nullptr, true);
  InstallOne(SIGWINCH, OnEvent, nullptr, false);
  InstallOne(SIGCONT, OnEvent, nullptr, false);
  return selfPipe[0];
}

void Uninstall() {
  for (int s = 1; s < MaxSignal; ++s) {
    if (!installed[static_cast<size_t>(s)]) continue;
    ::sigaction(s, &previous[static_cast<size_t>(s)], nullptr);
    installed[static_cast<size_t>(s)] = false;
  }
  PublishRestore(-1, {}, nullptr);
  for (int& fd : selfPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void PublishRestore(int fd, std::string_view bytes, const termios* modes) {
  sigset_t old;
  BlockAll(old);
  restore.fd = fd;
  restore.length = std::min(bytes.size(), restore.bytes.size());
  if (restore.length > 0) std::memcpy(restore.bytes.data(), bytes.data(), restore.length);
  restore.haveModes = modes != nullptr;
  if (modes) restore.modes = *modes;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

unsigned TakeEvents() {
  unsigned events = 0;
  if (selfPipe[0] < 0) return 0;
  char buf[64];
  for (;;) {
    const ssize_t n = ::read(selfPipe[0], buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == 'W') events |= Resized;
      if (buf[i] == 'C') events |= Continued;
      if (buf[i] == 'H') events |= HungUp;
    }
  }
  return events;
}

void GuardTempFile(std::string_view hostPath) {
  if (!hostPath.empty()) {
    // Without a terminal nobody else catches the signals that end the process.
    for (int s : Terminating)
      if (!installed[static_cast<size_t>(s)]) InstallOne(s, nullptr, OnTerminate, true);
    if (!installed[SIGHUP]) InstallOne(SIGHUP, nullptr, OnTerminate, true);
  }
  sigset_t old;
  BlockAll(old);
  guarded.armed = 0;
  if (!hostPath.empty() && hostPath.size() < guarded.path.size()) {
    std::memcpy(guarded.path.data(), hostPath.data(), hostPath.size());
    guarded.path[hostPath.size()] = '\0';
    guarded.armed = 1;
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one.
    const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

}  // namespace kestro::terminal_signals
