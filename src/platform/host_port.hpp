#pragma once
// What the virtual PC needs from whatever shows and feeds it: the real terminal front end
// or the scripted test machine. Time, waiting for input, and running child programs.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qz::platform {

struct ChildRequest {
  std::string dosPath;        // the program as DOS names it, e.g. C:\QZ\QZB.EXE
  std::string hostPath;       // the host file that runs
  std::string commandTail;    // exactly as DOS passes it, never interpreted by a shell
  std::string dosCurrentDir;  // the DOS current directory (drive and path) at the call
  std::vector<std::pair<std::string, std::string>> environment;  // the DOS environment
};

struct ChildResult {
  std::uint16_t dosError = 0;  // 0, or 2 not found, 5 access denied, 8 memory, 11 format
  int exitCode = 0;            // the child's exit code when it ran
};

class HostPort {
 public:
  virtual ~HostPort() = default;
  // Milliseconds since the machine started (virtual in tests).
  virtual std::uint64_t elapsedMs() = 0;
  // Wall-clock time of day at machine start, in milliseconds after midnight.
  virtual std::uint32_t startTimeOfDayMs() = 0;
  // Calendar date at machine start.
  virtual void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) = 0;
  // The program has nothing to do until input arrives (INT 28h idle): deliver input that is
  // due, or wait a little for some. Returns when something may have changed.
  virtual void idle() = 0;
  // Time passes for ms milliseconds; input arriving meanwhile is delivered.
  virtual void delay(std::uint32_t ms) = 0;
  // Deliver input that has already arrived, without waiting.
  virtual void poll() = 0;
  // DOS standard output (CP437 text with its line ends), e.g. a refusal before the screen
  // is used.
  virtual void writeStdout(const std::string& text) = 0;
  // Runs a child program in the child console; returns when it has ended.
  virtual ChildResult runChild(const ChildRequest& request) = 0;
};

}  // namespace qz::platform
