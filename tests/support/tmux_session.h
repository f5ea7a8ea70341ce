// A real terminal for smoke tests: a detached tmux session on a private server,
// running one command, with keys sent in and the pane read back.
#pragma once

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>

namespace kestro::test {

class TmuxSession {
 public:
  static bool Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  // command runs under sh with TERM=xterm-256color in a width x height pane.
  explicit TmuxSession(const std::string& command, int width = 80, int height = 25) {
    static int serial = 0;
    socket_ = "kestro-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    const std::string inner = "env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c " + Quote(command);
    started_ = Run("new-session -d -s main -x " + std::to_string(width) + " -y " + std::to_string(height) + " " +
                   Quote(inner)).ok;
  }
  ~TmuxSession() { Run("kill-server"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }

  // Keys in tmux's names: "Enter", "Up", "F1", "C-j", "Escape", or literal text.
  void SendKeys(std::initializer_list<std::string> keys) {
    std::string args = "send-keys -t main";
    for (const std::string& k : keys) args += " " + Quote(k);
    Run(args);
  }

  // The visible pane as text, rows joined by '\n' (with SGR sequences when escapes).
  std::string Capture(bool escapes = false) { return Run(std::string("capture-pane -p") + (escapes ? " -e" : "") + " -t main").out; }

  // A tmux format of the pane, e.g. "#{alternate_on}".
  std::string Display(const std::string& format) {
    std::string s = Run("display-message -p -t main " + Quote(format)).out;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }

  // Every byte the program writes to the pane from now on, appended to the file.
  bool PipeTo(const std::string& path) { return Run("pipe-pane -o -t main " + Quote("cat >> " + Quote(path))).ok; }

  // Bytes typed as they are, given in hex ("e9"), for a terminal that is not UTF-8.
  void SendBytes(std::initializer_list<std::string> hex) {
    std::string args = "send-keys -t main -H";
    for (const std::string& h : hex) args += " " + h;
    Run(args);
  }

  void Resize(int width, int height) {
    Run("resize-window -t main -x " + std::to_string(width) + " -y " + std::to_string(height));
  }

  // Polls the pane until text shows; false after timeout.
  bool WaitForText(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return WaitFor([&] { return Capture().find(text) != std::string::npos; }, timeout);
  }

  template <typename Condition>
  static bool WaitFor(Condition done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }

  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
      if (c == '\'') q += "'\\''"; else q += c;
    }
    return q + "'";
  }

 private:
  struct Result {
    bool ok;
    std::string out;
  };
  Result Run(const std::string& args) {
    const std::string cmd = "tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {false, {}};
    std::string out;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int status = ::pclose(p);
    return {status == 0, out};
  }

  std::string socket_;
  bool started_ = false;
};

}  // namespace kestro::test
