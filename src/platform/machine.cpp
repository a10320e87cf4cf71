/*
 * Builds the virtual PC's parts from one configuration and answers keyboard, clock and calendar
 * requests from the host's state. Keyboard tests poll the host before checking the BIOS ring. The
 * clock adds the host's elapsed milliseconds to its start time of day, and whole days past
 * midnight roll the start date forward.
 */
#include "platform/machine.hpp"

namespace qz::platform {

namespace {

constexpr std::uint64_t kDayMs = 24ull * 3600 * 1000;

bool leapYear(unsigned y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

std::uint8_t daysInMonth(unsigned y, unsigned m) {
  static constexpr std::uint8_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && leapYear(y)) return 29;
  return m >= 1 && m <= 12 ? days[m - 1] : 31;
}

}  // namespace

// Members are built in declaration order, not list order, so runtime and video exist before dos,
// mouse and kit take references to them.
Machine::Machine(const MachineConfig& cfg, HostPort& hostPort)
    : config(cfg),
      host(hostPort),
      video(config.video, config.rows),
      mouse(video, config.mouse),
      bios(config),
      dos(config, host, runtime),
      kit(*this, video) {
  // BIOS data area facts that DOS programs read directly.
  keyboard.writeWord(0x13, config.baseMemoryKb);
  keyboard.writeByte(0x49, static_cast<std::uint8_t>(video.mode()));
  keyboard.writeWord(0x4A, VideoMemory::kCols);
  keyboard.writeByte(0x84, static_cast<std::uint8_t>(video.rows() - 1));
}

bool Machine::keyPressed() {
  host.poll();
  return keyboard.pending();
}

std::uint16_t Machine::readKeyWord() {
  for (;;) {
    if (keyPressed()) return keyboard.pop();
    host.idle();
  }
}

TimeOfDay Machine::timeOfDay() {
  // A start of 23:00 (82,800,000 ms) plus two hours elapsed wraps to 3,600,000 ms, read as
  // 01:00:00.00.
  std::uint64_t ms = (host.startTimeOfDayMs() + host.elapsedMs()) % kDayMs;
  TimeOfDay t{};
  t.hours = static_cast<std::uint8_t>(ms / 3600000);
  t.minutes = static_cast<std::uint8_t>(ms / 60000 % 60);
  t.seconds = static_cast<std::uint8_t>(ms / 1000 % 60);
  t.hundredths = static_cast<std::uint8_t>(ms / 10 % 100);
  return t;
}

void Machine::date(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) {
  host.startDate(year, month, day);
  // Days that passed since the start roll the calendar on.
  std::uint64_t days = (host.startTimeOfDayMs() + host.elapsedMs()) / kDayMs;
  // One step per whole day elapsed; Feb 28 2024 plus one day gives Feb 29, since 2024 is a leap
  // year.
  for (std::uint64_t i = 0; i < days; ++i) {
    if (++day > daysInMonth(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
}

}  // namespace qz::platform
