#pragma once
// One run of a child program in the child console: start it, pass its output through the
// emulator into video memory and the user's input to it, and wait for its end. Its output
// is drained until end of file, or, when something it left behind keeps the terminal open,
// until a short silence after it ended, so its last words are never lost.

#include <poll.h>

#include <vector>

#include "host/child_console.hpp"
#include "host/child_launch.hpp"
#include "platform/host_port.hpp"
#include "platform/video.hpp"

namespace qz::host {

// What else happens while a child runs (the real terminal's input, signals, frames).
class ChildSessionEvents {
 public:
  virtual ~ChildSessionEvents() = default;
  // The console is up: hook its bell, remember it for input.
  virtual void started(ChildConsole& console) = 0;
  // Descriptors to wait on as well; appended to fds.
  virtual void addPollFds(std::vector<pollfd>& fds) = 0;
  // After every wake-up, with the descriptors added (first is the first added one).
  virtual void wake(const pollfd* fds, std::size_t count, ChildConsole& console) = 0;
  // The longest the session may sleep before calling wake again (ms; -1 no limit).
  virtual int sleepLimitMs() = 0;
};

// The child's DOS result: dosError when it could not be started, else its exit code.
platform::ChildResult runChildSession(const ChildLaunch& launch, platform::VideoMemory& video,
                                      ChildSessionEvents* events);

}  // namespace qz::host
