#pragma once
// A child program on its own pseudo-terminal (forkpty) with a fixed size and our own
// terminal settings (cooked mode, UTF-8 input, no XON/XOFF flow control), executed
// directly with execve, never through a shell.

#include <sys/types.h>

#include <cstdint>

#include "host/child_launch.hpp"

namespace qz::host {

// DOS EXEC error for a failed start: 2 not found, 5 access denied, 8 not enough memory,
// 10 bad environment, 11 bad format.
std::uint16_t dosErrorForErrno(int err);
// DOS exit code for a wait status: the exit status, or 128 + the signal that killed it.
int exitCodeForStatus(int waitStatus);

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // a child still running is hung up on and reaped
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False when the program could not be started; dosError() then tells why.
  bool start(const ChildLaunch& launch);
  std::uint16_t dosError() const { return error_; }
  int master() const { return master_; }  // non-blocking, close-on-exec
  pid_t pid() const { return pid_; }

  // Whether it has ended; waits for it when block is set.
  bool reap(bool block);
  bool ended() const { return ended_; }
  int exitCode() const { return exitCodeForStatus(status_); }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int status_ = 0;
  bool ended_ = false;
  std::uint16_t error_ = 0;
};

}  // namespace qz::host
