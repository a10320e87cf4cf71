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
#include "host/terminal_device.hpp"

namespace qz::host {

HeadlessHost::HeadlessHost(std::string why) : why_(std::move(why)) {}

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
