#include "tests/torvalin/support/XvfbDisplay.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

extern char** environ;

namespace torvalin_test {

namespace {

constexpr int kFirstDisplay = 50;
constexpr int kLastDisplay = 150;

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The process that holds a display's lock file, -1 when none does.
pid_t LockHolder(int number) {
  FILE* lock = std::fopen(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), "r");
  if (lock == nullptr) return -1;
  long pid = -1;
  if (std::fscanf(lock, "%ld", &pid) != 1) pid = -1;
  std::fclose(lock);
  return static_cast<pid_t>(pid);
}

// Whether the server is still alive; reaps it when it has exited.
bool Alive(pid_t server) {
  int status = 0;
  return ::waitpid(server, &status, WNOHANG) == 0;
}

}  // namespace

XvfbDisplay::XvfbDisplay() {
  for (int number = kFirstDisplay; number <= kLastDisplay; ++number) {
    const std::string display = ":" + std::to_string(number);
    if (Exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
    std::string program = "Xvfb";
    std::string screen = "-screen";
    std::string screenNumber = "0";
    std::string geometry = "1280x1024x24";
    std::string noTcp = "-nolisten";
    std::string tcp = "tcp";
    char* argv[] = {program.data(), const_cast<char*>(display.c_str()), screen.data(), screenNumber.data(),
                    geometry.data(), noTcp.data(), tcp.data(), nullptr};
    pid_t server = -1;
    if (::posix_spawnp(&server, "Xvfb", nullptr, nullptr, argv, environ) != 0) return;
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ours once the display's lock names our server and its socket is there
    // (another test may have started a server on the same number meanwhile).
    auto ready = [&] { return Exists(socket) && LockHolder(number) == server; };
    while (Alive(server) && !ready() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Alive(server) && ready()) {
      mServer = server;
      mName = display;
      return;
    }
    // Taken meanwhile, or failed: stop it (unless it is gone, and reaped,
    // already) and try the next number.
    if (Alive(server)) {
      ::kill(server, SIGTERM);
      ::waitpid(server, nullptr, 0);
    }
  }
}

XvfbDisplay::~XvfbDisplay() {
  if (mServer <= 0) return;
  ::kill(mServer, SIGTERM);
  ::waitpid(mServer, nullptr, 0);
}

}  // namespace torvalin_test
