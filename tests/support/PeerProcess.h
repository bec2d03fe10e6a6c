#pragma once
// Runs a program as a child process with pipes on its standard input and
// output, one command line in, one answer line out.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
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
    if (input_ != nullptr) std::fclose(input_);
    input_ = nullptr;
    if (output_ != nullptr) std::fclose(output_);
    output_ = nullptr;
    int status = -1;
    if (pid_ > 0) ::kill(pid_, SIGCONT);  // a stopped peer would never read the end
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
  // keeps every lock it holds), and lets it go on.
  void stop() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
  }
  void resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
  }
  // Ends the peer at once, as a crash would: no destructor, no release.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
};

}  // namespace lumo::testing
