#include "host/headless_host.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string_view>
#include <thread>

#include "host/frame.hpp"
#include "host/glyphs.hpp"
#include "host/program_file_guard.hpp"

namespace qz::host {
namespace {

void writeAllTo(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

HeadlessHost::HeadlessHost(std::string why)
    : why_(std::move(why)), start_(std::chrono::steady_clock::now()) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  startTimeOfDayMs_ = static_cast<std::uint32_t>(
      ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ts.tv_nsec / 1'000'000);
  year_ = static_cast<std::uint16_t>(local.tm_year + 1900);
  month_ = static_cast<std::uint8_t>(local.tm_mon + 1);
  day_ = static_cast<std::uint8_t>(local.tm_mday);
}

std::uint64_t HeadlessHost::elapsedMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start_)
                                        .count());
}

void HeadlessHost::startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) {
  year = year_;
  month = month_;
  day = day_;
}

void HeadlessHost::handleSignals() {
  // Without a terminal nobody can answer Ctrl-Break: an interrupt ends the run as it
  // ends any other program, with the program file under its own name.
  if (signals_.takeInterrupt()) {
    ProgramFileGuard::putBack();
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
  }
  signals_.clearWake();
}

void HeadlessHost::idle() {
  throw NeedsTerminal("it waits for a key or the mouse");
}

void HeadlessHost::delay(std::uint32_t ms) {
  handleSignals();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  handleSignals();
}

void HeadlessHost::poll() {
  handleSignals();
}

void HeadlessHost::writeStdout(const std::string& text) {
  writeAllTo(1, dosTextToUtf8(text));
}

platform::ChildResult HeadlessHost::runChild(const platform::ChildRequest& request) {
  throw NeedsTerminal("it runs " + request.dosPath);
}

std::string HeadlessHost::screenText(const platform::VideoMemory& video) {
  const Frame f = Frame::capture(video);
  std::string out;
  std::string pending;  // blank rows kept until a later row shows something
  for (int row = 1; row <= f.rows; ++row) {
    std::string line;
    std::size_t used = 0;  // bytes up to the last non-blank cell
    for (int col = 1; col <= Frame::kCols; ++col) {
      const std::uint8_t ch = Frame::charOf(f.at(col, row));
      line += glyphFor(ch, false);
      if (ch != ' ' && ch != 0 && ch != 0xFF) used = line.size();
    }
    line.resize(used);
    if (line.empty()) {
      pending += '\n';
      continue;
    }
    out += pending + line + '\n';
    pending.clear();
  }
  return out;
}

void HeadlessHost::finish() {
  if (finished_ || !pc_) return;
  finished_ = true;
  writeAllTo(1, screenText(pc_->video));
}

}  // namespace qz::host
