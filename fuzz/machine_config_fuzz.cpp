// The machine description reader: any text is either refused with a ConfigError or gives a
// description that keeps the reader's promises (a drive C, drives named by their upper-case
// letter, absolute host folders, a program path on a described drive).

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "platform/machine_config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qz::fuzz::check;
  const std::string text(qz::fuzz::textOf(data, size));
  qz::platform::MachineConfig config;
  try {
    config = qz::platform::parseMachineConfig(text, "/fuzz/machine.toml");
  } catch (const qz::platform::ConfigError& e) {
    check(std::string(e.what()).starts_with("/fuzz/machine.toml:"), "message without the file");
    return 0;
  }
  check(config.drives.count('C') == 1, "a description without drive C");
  for (const auto& [letter, drive] : config.drives) {
    check(letter >= 'A' && letter <= 'Z' && drive.letter == letter, "drive letter out of place");
    check(drive.hostPath.is_absolute(), "drive folder not absolute");
    check(!drive.size || *drive.size <= INT64_MAX, "drive size beyond the range of a whole number");
  }
  if (config.programPath) {
    const std::string& p = *config.programPath;
    check(p.size() >= 4 && p[1] == ':' && p[2] == '\\', "program path not a full DOS path");
    check(config.drives.count(p[0]) == 1, "program path on a drive not described");
  }
  check(config.dosMajor >= 1, "DOS major version 0");
  check(config.rows == 25 || config.rows == 43 || config.rows == 50, "rows out of range");
  check(config.baseMemoryKb >= 16 && config.baseMemoryKb <= 640, "base memory out of range");
  return 0;
}
