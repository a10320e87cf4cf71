#include "platform/runtime.hpp"

#include <utility>

namespace qz::platform {

void Runtime::installExitHandler(ExitHandler handler) {
  if (handler) handlers_.push_back(std::move(handler));
}

void Runtime::halt(int code) {
  exitCode_ = code;
  throw Halt{code};
}

void Runtime::runExitHandlers() {
  // Each handler is taken off the list before it runs, so it runs once even when it halts
  // (as on DOS, a halt inside an exit handler ends that handler and the chain goes on).
  while (!handlers_.empty()) {
    ExitHandler handler = std::move(handlers_.back());
    handlers_.pop_back();
    try {
      handler();
    } catch (const Halt& h) {
      exitCode_ = h.code;
    }
  }
}

}  // namespace qz::platform
