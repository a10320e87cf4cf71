#pragma once
// The program runtime of the virtual PC: halt with an exit code, exit handlers that run
// last-installed-first on every end, the pending I/O error, and the DOS command line.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qz::platform {

// Thrown by Runtime::halt; unwinds to the program driver, which runs the exit handlers.
struct Halt {
  int code;
};

class Runtime {
 public:
  using ExitHandler = std::function<void()>;

  // Installs a handler ahead of those already installed (it runs before them).
  void installExitHandler(ExitHandler handler);
  std::size_t exitHandlerCount() const { return handlers_.size(); }

  // Ends the program with the given code: throws Halt.
  [[noreturn]] void halt(int code);

  // Runs the installed handlers, newest first, each once; handlers may change exitCode().
  void runExitHandlers();

  int exitCode() const { return exitCode_; }
  void setExitCode(int code) { exitCode_ = code; }

  // The pending I/O error: DOS operations that fail record their code here.
  void setIoError(std::uint16_t code) {
    if (code != 0) ioError_ = code;
  }
  std::uint16_t ioResult() {  // read and clear
    std::uint16_t r = ioError_;
    ioError_ = 0;
    return r;
  }
  std::uint16_t peekIoError() const { return ioError_; }

  // DOS command line: args[0] is the program's own DOS path, then the DOS arguments.
  std::vector<std::string> args;
  std::size_t paramCount() const { return args.empty() ? 0 : args.size() - 1; }
  std::string paramStr(std::size_t i) const { return i < args.size() ? args[i] : std::string(); }

 private:
  std::vector<ExitHandler> handlers_;  // in installation order
  int exitCode_ = 0;
  std::uint16_t ioError_ = 0;
};

}  // namespace qz::platform
