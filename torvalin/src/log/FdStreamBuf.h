#pragma once
// A buffered output stream buffer over a file descriptor it owns (closed on
// destruction, after a final flush). Standard output is pointed at one of
// these while the log engine writes into its log file.

#include <streambuf>

class FdStreamBuf final : public std::streambuf {
public:
  explicit FdStreamBuf(int fd);
  ~FdStreamBuf() override;

  FdStreamBuf(const FdStreamBuf&) = delete;
  FdStreamBuf& operator=(const FdStreamBuf&) = delete;

protected:
  int_type overflow(int_type c) override;
  int sync() override;

private:
  bool FlushBuffer();

  int mFd;
  char mBuffer[4096];
};
