/*
 * Manages the log engine's lifetime and output. One CLog, held in an atomic slot, is created on
 * first use, started and stopped under one mutex, and deleted by a static guard when the module
 * unloads. Each start reads the data root's log.conf; LoadConf parses a file, publishes the result
 * as a new configuration that readers take by atomic load, and redirects standard output into the
 * first output file it opens. Each line gets a header with elapsed milliseconds, thread number,
 * category and level, is cut to the line limit, and goes to the buffers the writer thread drains.
 * Users are counted, so Release stops the engine only when the last one leaves.
 */
#include "torvalin/src/log/CLog.h"

#include "torvalin/src/log/FdStreamBuf.h"
#include "torvalin/src/log/LogOutputFile.h"
#include "torvalin/src/resources/DataRoot.h"
#include "torvalin/src/resources/PathHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// Wall-clock time in 100-nanosecond units since the epoch; the header divides differences by 10000
// to get milliseconds, and LoadConf divides by 10^7 to get seconds.
std::int64_t Now100ns() {
  using namespace std::chrono;
  return duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch())
      .count();
}

// Reads at most kLogConfMaxFileSize bytes of a regular file. A FIFO, a
// device or a folder named "log.conf" is refused without blocking.
bool ReadConfText(const std::string& path, std::string& text, bool& cut) {
  // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; fstat then refuses anything
  // that is not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  // One byte past the limit is read to detect a longer file: a file of exactly the limit reads in
  // full with cut false, while one byte more sets cut and keeps only the limit.
  text.assign(kLogConfMaxFileSize + 1, '\0');
  std::size_t total = 0;
  while (total < text.size()) {
    const ssize_t got = ::read(fd, text.data() + total, text.size() - total);
    // Stops at end of file or on any error and keeps what was read so far.
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }
  ::close(fd);
  cut = total > kLogConfMaxFileSize;
  text.resize(std::min(total, kLogConfMaxFileSize));
  return true;
}

// Both are initialised before any code runs and outlive the module guard below.
std::mutex gLifeMutex;
// Atomic so that Instance and IfRunning can read it without the mutex on the common path.
std::atomic<CLog*> gEngine{nullptr};

std::mutex& LifeMutex() { return gLifeMutex; }
std::atomic<CLog*>& EngineSlot() { return gEngine; }

}  // namespace

// Deletes the engine at module unload (or at exit): the writer thread is
// stopped and joined before the module's code goes away.
struct CLogModuleGuard {
  ~CLogModuleGuard() {
    // Takes the same mutex as Instance and Release, so deletion cannot interleave with a start or
    // stop; the exchange leaves the slot null for any later IfRunning.
    std::lock_guard<std::mutex> guard(LifeMutex());
    CLog* engine = EngineSlot().exchange(nullptr);
    if (engine == nullptr) return;
    if (engine->Running()) engine->Stop();
    delete engine;
  }
};
static CLogModuleGuard sModuleGuard;

template <>
CLog& CSingleton<CLog>::Instance() {
  // Fast path: a running engine is returned without locking. Otherwise the slot is checked again
  // under the mutex, so two racing threads create only one engine.
  CLog* engine = EngineSlot().load(std::memory_order_acquire);
  if (engine != nullptr && engine->Running()) return *engine;
  std::lock_guard<std::mutex> guard(LifeMutex());
  engine = EngineSlot().load(std::memory_order_relaxed);
  if (engine == nullptr) {
    engine = new CLog();
    EngineSlot().store(engine, std::memory_order_release);
  }
  // A stopped engine is restarted rather than replaced, which rereads log.conf; one object serves
  // the whole life of the module.
  if (!engine->Running()) engine->Start();
  return *engine;
}

template <>
void CSingleton<CLog>::Release() {
  std::lock_guard<std::mutex> guard(LifeMutex());
  CLog* engine = EngineSlot().load(std::memory_order_relaxed);
  // Does nothing on an absent or stopped engine, so an extra call cannot change the count.
  if (engine == nullptr || !engine->Running()) return;
  // With two instances, the first Release takes mUsers from 2 to 1 and the engine keeps running;
  // the second takes it to 0 and stops it.
  if (engine->mUsers > 0) --engine->mUsers;
  if (engine->mUsers == 0) engine->Stop();
}

CLog* CLog::IfRunning() {
  CLog* engine = EngineSlot().load(std::memory_order_acquire);
  return engine != nullptr && engine->Running() ? engine : nullptr;
}

void CLog::AddUser() {
  // Instance may already have started the engine. The check is repeated under the mutex because a
  // Release on another thread may have stopped it in between.
  CLog& engine = CSingleton<CLog>::Instance();
  std::lock_guard<std::mutex> guard(LifeMutex());
  if (!engine.Running()) engine.Start();
  ++engine.mUsers;
}

CLog::CLog() : CLogBuffers(Corvane::GetModulePath(), &CLog::StdoutSink, this) {
  // A default configuration is published at once, so filters have one to read before any file is
  // loaded.
  Publish(std::make_unique<CLogConfig>());
}

CLog::~CLog() { StopThread(); }

void CLog::Start() {
  // Clears error flags that cout may still carry from an earlier run.
  std::cout.clear();
  WriteStdout("#### Log engine initialization.\n");
  mStartTime.store(Now100ns());
  StartThread();
  const std::string root = Corvane::GetDataRoot();
  Corvane::CreateDataRoot(root);
  // mRunning is set only after the thread has started and the configuration is loaded, so
  // IfRunning hands the engine out only once both are in place.
  LoadConf(root + "/log.conf");
  mRunning.store(true, std::memory_order_release);
}

void CLog::Stop() {
  // mRunning drops first, so IfRunning stops handing out the engine before the writer thread is
  // joined.
  mRunning.store(false, std::memory_order_release);
  StopThread();
  WriteStdout("#### Log engine destruction.\n");
  {
    std::lock_guard<std::mutex> guard(mOutputMutex);
    // Standard output gets its own stream buffer back before the file closes.
    if (mSavedStdout != nullptr) std::cout.rdbuf(mSavedStdout);
    mSavedStdout = nullptr;
    mOutputBuffer.reset();
    mOutputFd = -1;
  }
  std::lock_guard<std::mutex> guard(mConfMutex);
  // A fresh default configuration, no output path and no users leave the engine as it was before
  // its first start; older configurations stay in mConfigs.
  Publish(std::make_unique<CLogConfig>());
  mOutputPath.clear();
  mUsers = 0;
}

void CLog::Publish(std::unique_ptr<CLogConfig> config) {
  // The pointer is stored before ownership moves into mConfigs. The heap object itself does not
  // move, so the published pointer stays valid for the engine object's life.
  mConfig.store(config.get(), std::memory_order_release);
  mConfigs.push_back(std::move(config));
}

bool CLog::IsEnabled(std::string_view category, int level) const {
  const int configured = ConfiguredLevel(category);
  // -1 (not configured) always blocks. Otherwise a message passes when its level is at or above
  // the configured one: configured 2 passes level 2 and up and blocks level 1.
  return configured >= 0 && configured <= level;
}

int CLog::ConfiguredLevel(std::string_view category) const {
  const CLogConfig* config = mConfig.load(std::memory_order_acquire);
  if (config == nullptr) return -1;
  const auto found = config->levels.find(category);
  return found == config->levels.end() ? -1 : found->second;
}

std::size_t CLog::FormatHeader(char* out, std::size_t capacity, std::string_view category, int level) const {
  // Milliseconds since Start (100-ns units divided by 10000), clamped to zero if the clock went
  // back.
  const std::int64_t elapsed = (Now100ns() - mStartTime.load(std::memory_order_relaxed)) / 10000;
  const std::string_view name = level >= 0 && level < kLogLevelCount ? kLogLevelNames[level] : "?";
  // The buffer has one byte more than capacity, so snprintf gets capacity + 1. Its return is the
  // untruncated length, so it is limited to capacity below.
  const int written = std::snprintf(out, capacity + 1, "[LOG] %-6llu | %-5d | %-15.*s | %-6.*s | ",
                                    static_cast<unsigned long long>(elapsed > 0 ? elapsed : 0), CurrentThreadNumber(),
                                    static_cast<int>(category.size()), category.data(), static_cast<int>(name.size()),
                                    name.data());
  return written < 0 ? 0 : std::min(static_cast<std::size_t>(written), capacity);
}

void CLog::Finish(char* line, std::size_t length) {
  // A line cut at the limit loses its final newline, as the limit says.
  if (length < kMaxLineLength) line[length++] = '\n';
  Write(line, length);
}

void CLog::Emit(std::string_view category, int level, std::string_view message) {
  if (!IsEnabled(category, level)) return;
  char line[kMaxLineLength + 1];
  std::size_t length = FormatHeader(line, kMaxLineLength, category, level);
  // The message fills only what the header left, so a long message is cut and Finish then adds no
  // newline.
  const std::size_t count = std::min(message.size(), kMaxLineLength - length);
  std::memcpy(line + length, message.data(), count);
  Finish(line, length + count);
}

std::string CLog::FormatLine(std::string_view category, int level, std::string_view message) const {
  char header[kMaxLineLength + 1];
  const std::size_t length = FormatHeader(header, kMaxLineLength, category, level);
  std::string line(header, length);
  line.append(message);
  line += '\n';
  // Cut after the newline is added, so a cut line ends without one, matching what Finish writes.
  if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
  return line;
}

int CLog::LevelFromName(const std::string& name) {
  std::vector<std::string> notices;
  const int level = LogLevelFromName(name, notices);
  // Notices from reading the name are echoed to standard output, one per line.
  for (const auto& notice : notices) WriteStdout(notice + "\n");
  return level;
}

std::string CLog::OutputPath() const {
  std::lock_guard<std::mutex> guard(mConfMutex);
  return mOutputPath;
}

void CLog::LoadConf(const std::string& path) {
  // The whole load runs under mConfMutex, so two loads cannot interleave their publish and
  // output-file steps.
  std::lock_guard<std::mutex> guard(mConfMutex);
  auto config = std::make_unique<CLogConfig>();
  if (path.empty()) {
    WriteStdout("#### Log conf file empty.\n");
  } else {
    WriteStdout("## Config File : " + path + "\n");
    std::string text;
    bool cut = false;
    if (ReadConfText(path, text, cut)) {
      WriteStdout("###################### \n## Log Conf parsing ## \n###################### \n");
      std::vector<std::string> notices;
      *config = ParseLogConf(text, notices);
      if (cut) notices.push_back("## WARNING : only the first " + std::to_string(kLogConfMaxFileSize) + " bytes are read");
      for (const auto& notice : notices) WriteStdout(notice + "\n");
      WriteStdout("###################### \n");
    } else {
      WriteStdout("Conf file " + path + " not found.\n");
    }
  }
  const std::string outputFile = config->outputFile;
  Publish(std::move(config));

  // Once a file is open, later loads change only the levels; mOutputPath and mOutputFd keep their
  // values.
  if (mOutputBuffer != nullptr) return;  // an open log file stays the one in use
  mOutputPath.clear();
  std::string why;
  if (!outputFile.empty()) {
    const std::string root = Corvane::GetDataRoot();
    // The stamp comes from the start time in whole seconds.
    const std::string stamp = Corvane::FileTimeStamp(mStartTime.load() / 10000000);
    mOutputPath = ResolveLogFilePath(root, outputFile, stamp, why);
    if (mOutputPath.empty()) {
      WriteStdout("#### Output file refused (" + outputFile + "): " + why + "\n");
      return;
    }
    Corvane::CreateDataRoot(root);
    // A bare name is stamped: a new file of its own at each start.
    const bool fresh = outputFile.find_first_of("/\\") == std::string::npos;
    mOutputFd = OpenLogFile(root, mOutputPath, fresh, why);
    WriteStdout("## Final Output File : " + mOutputPath + "\n");
  }
  // Also reached when no output file is configured: mOutputFd is still -1 then, and the notice
  // names an empty path.
  if (mOutputFd < 0) {
    WriteStdout("#### Output file not open (" + mOutputPath + ")" + (why.empty() ? "" : ": " + why) + "\n");
    return;
  }
  {
    std::lock_guard<std::mutex> output(mOutputMutex);
    mOutputBuffer = std::make_unique<FdStreamBuf>(mOutputFd);
    // The previous buffer is kept so that Stop can hand it back to cout before the file buffer is
    // destroyed.
    mSavedStdout = std::cout.rdbuf(mOutputBuffer.get());
    std::cout.clear();
  }
  WriteStdout("#### Stdout redirected to file " + mOutputPath + "\n");
}

void CLog::WriteStdout(std::string_view text) {
  // The lock serialises every writer, StdoutSink included, and keeps them apart from the rdbuf
  // swaps in LoadConf and Stop.
  std::lock_guard<std::mutex> guard(mOutputMutex);
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout.flush();
}

// The callback handed to CLogBuffers in the constructor; context is the engine itself.
void CLog::StdoutSink(void* context, const char* text, std::size_t length) {
  static_cast<CLog*>(context)->WriteStdout(std::string_view(text, length));
}
