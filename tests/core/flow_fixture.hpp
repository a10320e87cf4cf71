#pragma once
// Stories of whole runs: the real start-up on the test machine, driven through the flows a
// user takes, with the screen looked at whenever the program waits for the next input.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/test_machine.hpp"
#include "ui/input.hpp"

namespace qz::test {

inline const std::string kMainPrompt = "QZB integrity monitoring and restoration.";
inline const std::string kDrivePrompt = "Select drive. Use arrows, key, Ctrl+key or mouse.";
inline const std::string kBrowserPrompt =
    "Select directory to start from. Use arrows, character keys or mouse.";
inline const std::string kValidatePrompt =
    "Validate programs by comparing to the stored signature.";
inline const std::string kScanPrompt = "Scan ALL files for the presence of common viruses.";

inline std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The prompt line from column 2, without trailing blanks.
inline std::string promptLine(TestMachine& tm) {
  const std::string line = rtrim(tm.rowText(24));
  return line.empty() ? line : line.substr(1);
}

inline bool rowHas(TestMachine& tm, int row, const std::string& text) {
  return tm.rowText(row).find(text) != std::string::npos;
}

inline bool mainScreenUp(TestMachine& tm) {
  return rowHas(tm, 1, "Tarvolanth - Anti Viral Expert System");
}

inline bool farewellShown(TestMachine& tm) {
  return rowHas(tm, 2, "Thank you for Using Tarvolanth");
}

// The free-space field under the caution panel's label "Available Space on Target:".
inline std::string freeSpaceField(TestMachine& tm) {
  return rtrim(tm.textAt(45, 15, 19));
}

inline std::array<std::uint8_t, 4000> screenBytes(TestMachine& tm) {
  std::array<std::uint8_t, 4000> a{};
  std::memcpy(a.data(), tm.pc().video.bytes(), a.size());
  return a;
}

// Bytes stored in the files of a drive's folder, as a drive with a size counts them.
inline std::uint64_t storedBytes(TestMachine& tm, char letter) {
  std::uint64_t total = 0;
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(tm.hostPath(std::string{letter, ':'}))) {
    if (e.is_regular_file()) total += e.file_size();
  }
  return total;
}

// A child program's own screen: it clears the text screen and writes its banner, as a
// real tool leaves it behind in video memory.
inline void paintChildScreen(TestMachine& tm, const std::string& banner) {
  auto& video = tm.pc().video;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) video.put(col, row, ' ', 0x07);
  for (std::size_t i = 0; i < banner.size(); ++i)
    video.put(static_cast<int>(i) + 1, 1, static_cast<std::uint8_t>(banner[i]), 0x07);
}

// The demo machine's kind of drive C: a few directories, the tools in C:\QZ, and the
// integrity checker's signature file in most directories.
inline void installDemoLikeTree(TestMachine& tm) {
  tm.writeFile("C:\\AUTOEXEC.BAT",
               "@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\QZ\r\nC:\\QZ\\QZB.EXE C:\\ DAILY\r\n");
  tm.writeFile("C:\\CONFIG.SYS", "FILES=30\r\nBUFFERS=20\r\n");
  tm.writeFile("C:\\DOS\\README.TXT", "dos");
  tm.writeFile("C:\\TOOLS\\UTIL\\DISK\\DISKLOG.TXT", "log");
  tm.writeFile("C:\\WORK\\BUDGET\\1994.CSV", "1,2,3");
  tm.writeFile("C:\\QZ\\QZB.EXE", "integrity checker");
  tm.writeFile("C:\\QZ\\QZSCAN.EXE", "scanner");
  tm.writeFile("C:\\QZ\\QZX.EXE", "comparer");
  tm.writeFile("C:\\QZ\\QZHELP.EXE", "help reader");
  tm.writeFile("C:\\QZ\\QZHELP.H!", "help text");
  tm.writeFile("C:\\QZB.KWD", "signatures of the root");
  tm.writeFile("C:\\DOS\\QZB.KWD", "signatures of DOS");
  tm.writeFile("C:\\TOOLS\\QZB.KWD", "signatures of TOOLS");
  tm.writeFile("C:\\TOOLS\\UTIL\\DISK\\QZB.KWD", "signatures of DISK");
  tm.writeFile("C:\\WORK\\BUDGET\\QZB.KWD", "signatures of BUDGET");
}

// The stack depth at the point where the program waits for input: the frame of the
// scripted step's action, deep inside the program's own calls.
[[gnu::noinline]] inline std::uintptr_t waitDepth() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

}  // namespace qz::test
