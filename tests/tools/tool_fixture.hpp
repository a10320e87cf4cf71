#pragma once
// A test machine for the suite's tools: programs written with a fixed time stamp, runs of
// QZB and QZSCAN as library calls, and access to what they wrote.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "support/mz_fixture.hpp"
#include "support/test_machine.hpp"
#include "tools/qzb/qzb.hpp"
#include "tools/qzscan/qzscan.hpp"

namespace qz::tools::test {

inline constexpr const char* kQzbPath = "C:\\QZ\\QZB.EXE";
inline constexpr const char* kQzscanPath = "C:\\QZ\\QZSCAN.EXE";

// A small real COM program: prints a greeting through DOS and ends; padded with text.
inline std::string comProgram(std::string_view greeting = "Hello from a clean program!") {
  std::string p("\xB4\x09\xBA\x0C\x01\xCD\x21\xB8\x00\x4C\xCD\x21", 12);
  p += greeting;
  p += "$";
  for (int i = 0; p.size() < 700; ++i) p += static_cast<char>('A' + i % 26);
  return p;
}

// Text without blanks and line ends: a long line is found in a report or on the screen
// however it was wrapped to the report width.
inline std::string flat(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\r' && c != '\n') out += c;
  }
  return out;
}
inline bool holds(std::string_view text, std::string_view part) {
  return flat(text).find(flat(part)) != std::string::npos;
}

inline std::string mzProgram(std::size_t size = 1024, std::uint8_t seed = 3) {
  return qz::test::makeMzFixture(size, seed).bytes;
}

class ToolFixture : public ::testing::Test {
 public:
  qz::test::TestMachine tm;

  // Writes a file whose host time is fixed, so DOS date and time do not depend on when the
  // test runs (a rewrite in the same second would otherwise look the same or not).
  void put(std::string_view dosPath, std::string_view content, long stamp = 1600000000) {
    tm.writeFile(dosPath, content);
    const std::string host = tm.hostPath(dosPath).string();
    timespec times[2] = {{stamp, 0}, {stamp, 0}};
    utimensat(AT_FDCWD, host.c_str(), times, 0);
  }

  int qzb(std::string_view tail) {
    tm.stdoutText.clear();
    return qzb::runQzb(tm.pc(), tail, kQzbPath);
  }
  int qzscan(std::string_view tail) {
    tm.stdoutText.clear();
    return qzscan::runQzscan(tm.pc(), tail, kQzscanPath);
  }
  std::string file(std::string_view dosPath) { return tm.readFile(dosPath); }
  bool has(std::string_view dosPath) { return tm.exists(dosPath); }
};

}  // namespace qz::tools::test
