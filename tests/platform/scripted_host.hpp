#pragma once
// A minimal host for the virtual PC's own tests: a virtual clock, keys handed over one at a
// time when the program idles, and a temporary folder for drive C and image files. It keeps
// these tests independent of the shell.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host_port.hpp"
#include "platform/machine.hpp"
#include "platform/machine_config.hpp"
#include "support/temp_folder.hpp"

namespace qz::platform::testing {

// Thrown when the program waits for a key and none is left.
struct OutOfKeys {};

class ScriptedHost : public HostPort {
 public:
  ScriptedHost();
  ~ScriptedHost() override;

  MachineConfig config;
  const std::filesystem::path& root() const { return root_; }
  // A host file under the temporary folder with the given bytes.
  std::filesystem::path writeHostFile(const std::string& name, std::string_view bytes);

  // Built on first use from config.
  Machine& pc();

  std::deque<std::uint16_t> keys;
  std::uint64_t now = 0;
  std::uint32_t startMs = 10 * 3600 * 1000;
  std::uint16_t year = 2026;
  std::uint8_t month = 12, day = 31;
  std::string stdoutText;

  std::uint64_t elapsedMs() override { return now; }
  std::uint32_t startTimeOfDayMs() override { return startMs; }
  void startDate(std::uint16_t& y, std::uint8_t& m, std::uint8_t& d) override {
    y = year;
    m = month;
    d = day;
  }
  void idle() override;
  void delay(std::uint32_t ms) override { now += ms; }
  void poll() override {}
  void writeStdout(const std::string& text) override { stdoutText += text; }
  ChildResult runChild(const ChildRequest&) override { return {}; }

 private:
  test::TempFolder folder_{"qz-platform"};
  std::filesystem::path root_ = folder_.path();
  std::unique_ptr<Machine> machine_;
};

// Characters of a screen row from a column on, as bytes.
std::string rowBytes(const VideoMemory& video, int row, int fromCol = 1, int count = 80);

}  // namespace qz::platform::testing
