#pragma once
// The real clock as a virtual PC sees it: milliseconds since the machine started, and the
// local time of day and date at the start (which the BIOS clock and DOS date count from).
// Header-only so that the suite's tools, which have no other host code, share it.

#include <chrono>
#include <cstdint>
#include <ctime>

namespace qz::host {

class StartClock {
 public:
  StartClock() : start_(std::chrono::steady_clock::now()) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    timeOfDayMs_ = static_cast<std::uint32_t>(
        ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ts.tv_nsec / 1'000'000);
    year_ = static_cast<std::uint16_t>(local.tm_year + 1900);
    month_ = static_cast<std::uint8_t>(local.tm_mon + 1);
    day_ = static_cast<std::uint8_t>(local.tm_mday);
  }

  std::uint64_t elapsedMs() const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start_)
                                          .count());
  }
  std::uint32_t startTimeOfDayMs() const { return timeOfDayMs_; }
  void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) const {
    year = year_;
    month = month_;
    day = day_;
  }

 private:
  std::chrono::steady_clock::time_point start_;
  std::uint32_t timeOfDayMs_ = 0;
  std::uint16_t year_ = 1980;
  std::uint8_t month_ = 1, day_ = 1;
};

}  // namespace qz::host
