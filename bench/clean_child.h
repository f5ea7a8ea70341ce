// Whole processes for the benchmarks, timed with their output read through a pipe.
//
// A child's peak memory (ru_maxrss) counts the pages it shared with its parent at fork,
// so a child of the benchmark process would carry the benchmark's own memory. Children
// are started instead by a small helper forked before the benchmarks run: what it
// inherits is next to nothing, and `floorKib` says how much.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace kestro::bench {

struct Outcome {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system, the child's and its children's
  long peakKib = 0;
  uint64_t outputBytes = 0;
  int status = 0;  // as wait gives it
};

class CleanLauncher {
 public:
  CleanLauncher() {
    int request[2], answer[2];
    if (::pipe(request) != 0 || ::pipe(answer) != 0) std::abort();
    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
      ::close(request[1]);
      ::close(answer[0]);
      Serve(request[0], answer[1]);
    }
    ::close(request[0]);
    ::close(answer[1]);
    request_ = request[1];
    answer_ = answer[0];
  }
  CleanLauncher(const CleanLauncher&) = delete;
  CleanLauncher& operator=(const CleanLauncher&) = delete;
  ~CleanLauncher() {
    ::close(request_);  // the helper ends at the end of its requests
    ::close(answer_);
  }

  // Runs argv in a new session (no controlling terminal), standard input from
  // /dev/null, standard output into a pipe read to its end.
  Outcome Spawn(const std::vector<std::string>& argv) const {
    std::string message;
    for (const std::string& a : argv) message.append(a).push_back('\0');
    const auto size = static_cast<uint32_t>(message.size());
    if (!WriteAll(request_, &size, sizeof size) || !WriteAll(request_, message.data(), message.size())) std::abort();
    Outcome o;
    if (!ReadAll(answer_, &o, sizeof o)) std::abort();
    return o;
  }

 private:
  [[noreturn]] static void Serve(int request, int answer) {
    for (;;) {
      uint32_t size = 0;
      if (!ReadAll(request, &size, sizeof size)) ::_exit(0);
      std::string message(size, '\0');
      if (!ReadAll(request, message.data(), size)) ::_exit(0);
      std::vector<char*> args;
      for (size_t at = 0; at < message.size(); at = message.find('\0', at) + 1) args.push_back(&message[at]);
      args.push_back(nullptr);
      const Outcome o = Run(args, request, answer);
      if (!WriteAll(answer, &o, sizeof o)) ::_exit(0);
    }
  }

  static Outcome Run(const std::vector<char*>& args, int request, int answer) {
    int out[2];
    if (::pipe(out) != 0) ::_exit(1);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(out[1], 1);
      for (const int fd : {null, out[0], out[1], request, answer}) ::close(fd);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(out[1]);
    Outcome o;
    static char buffer[1 << 16];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
      if (got < 0) break;
      o.outputBytes += static_cast<uint64_t>(got);
    }
    ::close(out[0]);
    rusage usage{};
    ::wait4(pid, &o.status, 0, &usage);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.peakKib = usage.ru_maxrss;
    const auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    o.cpuSeconds = secs(usage.ru_utime) + secs(usage.ru_stime);
    return o;
  }

  static bool ReadAll(int fd, void* data, size_t size) {
    auto* p = static_cast<char*>(data);
    while (size) {
      const ssize_t got = ::read(fd, p, size);
      if (got <= 0) return false;
      p += got;
      size -= static_cast<size_t>(got);
    }
    return true;
  }
  static bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size) {
      const ssize_t put = ::write(fd, p, size);
      if (put <= 0) return false;
      p += put;
      size -= static_cast<size_t>(put);
    }
    return true;
  }

  int request_ = -1;
  int answer_ = -1;
};

// Made while the program starts, before any benchmark has grown it.
inline const CleanLauncher Launcher;

inline Outcome Spawn(const std::vector<std::string>& argv) { return Launcher.Spawn(argv); }
inline Outcome Shell(const std::string& command) { return Spawn({"/bin/sh", "-c", command}); }

// What a child inherits from the helper: the peak of a process that does nothing.
inline long FloorKib() {
  static const long floor = Spawn({"/bin/true"}).peakKib;
  return floor;
}

}  // namespace kestro::bench
