/*
 * Drives one child run as a poll loop over the child's terminal and the caller's descriptors.
 * Output read from the terminal goes into the ChildConsole. Input the console encodes is queued in
 * toChild and written when the terminal accepts it. The caller's events object is woken after
 * every poll.
 */
#include "host/child_session.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "host/child_process.hpp"

namespace qz::host {
namespace {

using Clock = std::chrono::steady_clock;

// After the child ended, output still coming from what it left behind is read until this
// much silence, and for no longer than kDrainLimit in all.
constexpr auto kSilence = std::chrono::milliseconds(100);
constexpr auto kDrainLimit = std::chrono::milliseconds(1000);
// How often a child that closed its terminal is looked after.
constexpr int kReapIntervalMs = 50;

int msUntil(Clock::time_point t) {
  auto d = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  // Rounded up by a millisecond so poll does not wake just before the deadline; a deadline already
  // passed gives 0.
  return d < 0 ? 0 : static_cast<int>(d) + 1;
}

}  // namespace

platform::ChildResult runChildSession(const ChildLaunch& launch, platform::VideoMemory& video,
                                      ChildSessionEvents* events) {
  ChildProcess child;
  // A child that could not start gives its DOS error and exit code 0, and the console is never
  // created.
  if (!child.start(launch)) return platform::ChildResult{child.dosError(), 0};

  ChildConsole console(video);
  std::string toChild;
  console.toChild = [&toChild](std::string_view s) { toChild.append(s); };
  if (events) events->started(console);

  bool eof = false;
  Clock::time_point lastOutput = Clock::now(), endedAt{};
  std::vector<pollfd> fds;
  char buf[65536];
  for (;;) {
    if (!child.ended() && child.reap(false)) endedAt = Clock::now();
    if (child.ended()) {
      auto now = Clock::now();
      // For example, if the child ends at 0 ms and last writes at 80 ms, the loop ends at 180 ms;
      // if output keeps coming, it ends at 1000 ms at the latest.
      if (eof || now - std::max(lastOutput, endedAt) >= kSilence || now - endedAt >= kDrainLimit)
        break;
    }

    fds.clear();
    short masterEvents = 0;
    if (!eof) masterEvents |= POLLIN;
    if (!toChild.empty()) masterEvents |= POLLOUT;
    // An fd of -1 makes poll skip the entry while keeping it first, so the caller's descriptors
    // always start at index 1.
    fds.push_back(pollfd{masterEvents ? child.master() : -1, masterEvents, 0});
    if (events) events->addPollFds(fds);

    int timeout = kReapIntervalMs;
    if (child.ended())
      timeout = std::min(timeout, msUntil(std::max(lastOutput, endedAt) + kSilence));
    if (events) {
      int limit = events->sleepLimitMs();
      if (limit >= 0) timeout = std::min(timeout, limit);
    }
    int r = poll(fds.data(), fds.size(), timeout);
    if (r < 0 && errno != EINTR) break;

    const pollfd& m = fds[0];
    if (r > 0 && m.fd >= 0 && (m.revents & (POLLIN | POLLHUP | POLLERR))) {
      for (;;) {
        ssize_t n = read(child.master(), buf, sizeof buf);
        if (n > 0) {
          console.write(std::string_view(buf, static_cast<std::size_t>(n)));
          lastOutput = Clock::now();
          // A short read means the terminal is drained for now; a full buffer is read again.
          if (static_cast<std::size_t>(n) < sizeof buf) break;
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        eof = true;  // EIO: every holder of the terminal has closed it
        break;
      }
    }
    if (r > 0 && m.fd >= 0 && (m.revents & POLLOUT) && !toChild.empty()) {
      ssize_t n = write(child.master(), toChild.data(), toChild.size());
      if (n > 0) toChild.erase(0, static_cast<std::size_t>(n));
      // Any other write error drops the queued input.
      if (n < 0 && errno != EAGAIN && errno != EINTR) toChild.clear();
    }
    if (events) events->wake(fds.data() + 1, fds.size() - 1, console);
    if (eof && !child.ended()) child.reap(false);  // it closed its terminal: maybe gone
  }
  // The child can still be running here only after a poll error; its end is then waited for.
  if (!child.ended()) child.reap(true);
  return platform::ChildResult{0, child.exitCode()};
}

}  // namespace qz::host
