#pragma once
// The wrapper's log engine: every source file reports what it does with a
// category ("fakehost", "process", ...) and a level; "log.conf" decides which
// categories are written from which level on and names the log file, into
// which standard output is redirected. Threads format their line and copy it
// into a ring of their own (CLogBuffers); one writer thread drains the rings.
//
// Lifetime: the engine object lives as long as the module. It runs (writer
// thread, configuration, output file) from the first use until the last user
// releases it: each effect instance is a user (AddUser at creation,
// CSingleton<CLog>::Release at destruction), so one instance going away never
// stops the log under another that is still logging. The next use after a
// stop starts the engine again, which rereads "log.conf".
//
// Logging allocates nothing: a category that is off costs one lookup, and a
// line that is written is formatted into a fixed buffer.

#include "torvalin/src/log/CLogBuffers.h"
#include "torvalin/src/log/CLogConf.h"
#include "torvalin/src/log/LineFormatter.h"
#include "torvalin/src/log/LogLevels.h"
#include "torvalin/src/resources/CSingleton.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

class CLog final : public CSingleton<CLog>, public CLogBuffers {
public:
  // ---- Any thread ----
  bool IsEnabled(std::string_view category, int level) const;
  // The configured level of a category, -1 when it is not configured.
  int ConfiguredLevel(std::string_view category) const;

  template <class... Parts>
  void Log(std::string_view category, int level, const Parts&... parts) {
    if (!IsEnabled(category, level)) return;
    char line[kMaxLineLength + 1];
    std::size_t length = FormatHeader(line, kMaxLineLength, category, level);
    length += FormatParts(line + length, kMaxLineLength - length, parts...);
    Finish(line, length);
  }

  // Filters, formats and buffers one message.
  void Emit(std::string_view category, int level, std::string_view message);
  // The line as written: "[LOG] <ms> | <thread> | <category> | <level> | <message>\n",
  // cut to 9999 bytes.
  std::string FormatLine(std::string_view category, int level, std::string_view message) const;

  // Logs a failed check at error, drains the log, and throws std::logic_error
  // (message: the expression) when the category is configured at "except" or below.
  template <class... Parts>
  void Assert(bool condition, const char* expression, int line, const char* file, std::string_view category,
              const Parts&... parts) {
    if (condition) return;
    Log(category, kLogError, "assert fail  => ", expression, '\n', "at file : ", file, " +", line, '\n', parts...);
    Flush();
    const int configured = ConfiguredLevel(category);
    if (configured >= 0 && configured <= kLogExcept) throw std::logic_error(expression);
  }

  // ---- Main thread ----
  // Replaces the whole configuration with the file's, opens the output file
  // (inside the data root only) and redirects standard output into it.
  void LoadConf(const std::string& path);
  int LevelFromName(const std::string& name);
  std::string OutputPath() const;
  // Creation time, 100-nanosecond units since 1970.
  std::int64_t StartTime() const { return mStartTime.load(); }
  bool Running() const { return mRunning.load(std::memory_order_acquire); }

  // The engine when it runs, else null; never starts it (for the audio thread).
  static CLog* IfRunning();
  // One more user; starts the engine when it is not running.
  static void AddUser();

  // Writes text to standard output (wherever it points now).
  void WriteStdout(std::string_view text);

private:
  friend class CSingleton<CLog>;
  friend struct CLogModuleGuard;

  CLog();
  ~CLog() override;

  void Start();
  void Stop();
  void Publish(std::unique_ptr<CLogConfig> config);
  std::size_t FormatHeader(char* out, std::size_t capacity, std::string_view category, int level) const;
  void Finish(char* line, std::size_t length);
  static void StdoutSink(void* context, const char* text, std::size_t length);

  std::atomic<const CLogConfig*> mConfig{nullptr};
  // Every configuration ever published stays until the engine object goes:
  // a thread may still be reading an older one.
  std::vector<std::unique_ptr<CLogConfig>> mConfigs;
  mutable std::mutex mConfMutex;
  std::string mOutputPath;
  std::unique_ptr<std::streambuf> mOutputBuffer;
  int mOutputFd = -1;
  std::streambuf* mSavedStdout = nullptr;
  std::mutex mOutputMutex;
  std::atomic<std::int64_t> mStartTime{0};
  std::atomic<bool> mRunning{false};
  int mUsers = 0;
};

template <>
CLog& CSingleton<CLog>::Instance();
template <>
void CSingleton<CLog>::Release();

// ---- Level wrappers (main and GUI threads; may start the engine) ----

template <class... Parts>
void LogDebug(std::string_view category, const Parts&... parts) {
  CSingleton<CLog>::Instance().Log(category, kLogDebug, parts...);
}
template <class... Parts>
void LogInfo(std::string_view category, const Parts&... parts) {
  CSingleton<CLog>::Instance().Log(category, kLogInfo, parts...);
}
template <class... Parts>
void LogNotice(std::string_view category, const Parts&... parts) {
  CSingleton<CLog>::Instance().Log(category, kLogNotice, parts...);
}
template <class... Parts>
void LogWarning(std::string_view category, const Parts&... parts) {
  CSingleton<CLog>::Instance().Log(category, kLogWarning, parts...);
}
template <class... Parts>
void LogError(std::string_view category, const Parts&... parts) {
  CSingleton<CLog>::Instance().Log(category, kLogError, parts...);
}

// From the audio thread: writes only while the engine runs (an effect
// instance keeps it running), never starts it.
template <class... Parts>
void LogFromAudio(std::string_view category, int level, const Parts&... parts) {
  if (CLog* log = CLog::IfRunning()) log->Log(category, level, parts...);
}

// The source file's name without its folders.
constexpr const char* LogSourceName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

// A trace line: "<file>:<line> <message>".
#define TORVALIN_TRACE(category, level, ...) \
  CSingleton<CLog>::Instance().Log(category, level, LogSourceName(__FILE__), ":", __LINE__, " ", __VA_ARGS__)
// A trace line naming a function: "<file>:<line> [ <function> ] <suffix>".
#define TORVALIN_TRACE_FUNCTION(category, level, function, ...) \
  CSingleton<CLog>::Instance().Log(category, level, LogSourceName(__FILE__), ":", __LINE__, " [ ", function, " ] ", \
                                   ##__VA_ARGS__)
