#pragma once
// Runs a program as a child process with pipes on its standard input and
// output, one command line in, one answer line out.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace lumo::testing {

class PeerProcess {
 public:
  explicit PeerProcess(const std::string& program, const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int toChild[2], fromChild[2];
    // Close-on-exec: a later peer must not hold this one's pipes open.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(toChild[0], STDIN_FILENO);
      ::dup2(fromChild[1], STDOUT_FILENO);
      ::close(toChild[1]);
      ::close(fromChild[0]);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input_ = ::fdopen(toChild[1], "w");
    output_ = ::fdopen(fromChild[0], "r");
  }
  ~PeerProcess() { finish(); }
  // Closes the peer's input (it reads the end and quits) and waits for it:
  // its wait status, or -1 when it already was waited for.
  int finish() {
    // A stopped peer would never read the end. Only a peer stopped here is
    // sent on, and before it can end: a continue signal drops the stop that
    // a sanitizer's leak check sends the peer's threads as it ends, and the
    // check then waits for ever.
    resume();
    if (input_ != nullptr) std::fclose(input_);
    input_ = nullptr;
    if (output_ != nullptr) std::fclose(output_);
    output_ = nullptr;
    int status = -1;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // The next line the peer writes, without its line end; "<gone>" once it ended.
  std::string readLine() {
    std::string line;
    for (int c; output_ != nullptr && (c = std::fgetc(output_)) != EOF;) {
      if (c == '\n') return line;
      line.push_back(static_cast<char>(c));
    }
    return "<gone>";
  }
  // Sends one command line without waiting for an answer.
  void send(const std::string& command) {
    if (input_ == nullptr) return;
    std::fputs((command + "\n").c_str(), input_);
    std::fflush(input_);
  }
  std::string ask(const std::string& command) {
    if (input_ == nullptr) return "<gone>";
    send(command);
    return readLine();
  }
  // Stops the peer where it is, as a debugger or a suspended job does (it
  // keeps every lock it holds), and lets it go on. The stop is a signal the
  // peer acts on when it next runs, which on a loaded machine may be late:
  // stop() returns once the peer has stopped (or ended, or after ten seconds;
  // state() then says which).
  void stop() {
    if (pid_ <= 0) return;
    stopped_ = true;
    ::kill(pid_, SIGSTOP);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && state() != "stopped" && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Waits (ten seconds at most) for a peer that stops itself at a point of
  // its own choosing; true once it has stopped. It is then sent on by
  // resume(), as if stop() had stopped it.
  bool awaitItsStop() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && state() != "stopped" && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stopped_ = pid_ > 0 && state() == "stopped";
    return stopped_;
  }
  void resume() {
    if (pid_ > 0 && stopped_) ::kill(pid_, SIGCONT);
    stopped_ = false;
  }
  // The peer's process id; -1 once it ended.
  pid_t pid() const { return pid_; }
  // Ends the peer at once, as a crash would: no destructor, no release.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // What the peer is doing, for the messages of checks that stand on it:
  // "stopped", "running" (or waiting for a command), or how it ended,
  // "exited with <code>" or "ended by signal <number>", which a test that
  // expected it alive can print.
  std::string state() {
    if (pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                     : "exited with " + std::to_string(WEXITSTATUS(status));
        pid_ = -1;
      }
    }
    if (pid_ <= 0) return ended_;
    // The field after the command's name in parentheses: 'T' stopped by a signal.
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t after = line.rfind(')');
    if (after == std::string::npos || after + 2 >= line.size()) return "unknown";
    return line[after + 2] == 'T' ? "stopped" : "running";
  }

 private:
  pid_t pid_ = -1;
  bool stopped_ = false;  // by stop(), not resumed since
  std::string ended_ = "gone";
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
};

}  // namespace lumo::testing
