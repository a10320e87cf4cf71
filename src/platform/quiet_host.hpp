#pragma once
// A host with nothing to deliver, for programs that drive the virtual PC on their own (the
// benchmarks, build-time tools, DOS service tests): time stands still at machine start, no
// input ever arrives, standard output is discarded, and every child program is refused with
// DOS error 1. Derive from it to keep the output or to run children.

#include <cstdint>
#include <string>

#include "platform/host_port.hpp"

namespace qz::platform {

class QuietHost : public HostPort {
 public:
  QuietHost() = default;
  // The calendar date the machine reads at start.
  QuietHost(std::uint16_t year, std::uint8_t month, std::uint8_t day)
      : year_(year), month_(month), day_(day) {}

  std::uint64_t elapsedMs() override { return 0; }
  std::uint32_t startTimeOfDayMs() override { return 0; }
  void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) override {
    year = year_;
    month = month_;
    day = day_;
  }
  void idle() override {}
  void delay(std::uint32_t) override {}
  void poll() override {}
  void writeStdout(const std::string&) override {}
  ChildResult runChild(const ChildRequest&) override { return {1, 0}; }

 private:
  std::uint16_t year_ = 2026;
  std::uint8_t month_ = 1;
  std::uint8_t day_ = 1;
};

}  // namespace qz::platform
