#pragma once
// A test machine with the toolkit up and the element colours derived, as the main screen
// finds them when it draws the caution panel.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "panel/memory_scan.hpp"
#include "support/toolkit_fixture.hpp"

namespace qz::test {

inline Shell& bringUpPanelShell(TestMachine& tm) {
  Shell& sh = bringUpToolkit(tm);
  sh.st.dosVersion = tm.config.dosVersion();
  sh.st.windowsEnhanced = tm.config.windowsEnhanced;
  sh.st.homeDir = "C:\\";
  sh.st.iniPath = "C:\\QZ.INI";
  return sh;
}

// The five compared bytes of a pattern as they stand in memory when the virus is resident.
inline std::vector<std::uint8_t> residentBytes(const VirusPattern& p) {
  return {static_cast<std::uint8_t>(p[0] ^ kPatternMask), p[1], p[2], p[3], p[4]};
}

inline void plant(Shell& sh, std::uint32_t linear, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    sh.pc.bios.setLowMemory(linear + static_cast<std::uint32_t>(i), bytes[i]);
}

inline std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace qz::test
