#pragma once
// Places and colours of the caution panel's value rows, shared by the panel and the
// threshold routine.

#include <string>

#include "core/shell.hpp"
#include "ui/draw.hpp"

namespace qz::panel {

inline constexpr int kValueColumn = 45;
inline constexpr int kThresholdRow = 9;
inline constexpr int kMemoryRow = 11;
inline constexpr int kSigNameRow = 13;
inline constexpr int kFrequencyRow = 17;
inline constexpr int kWarningRow = 20;
inline constexpr int kWarningColumn = 47;

inline constexpr const char* kLowMemoryWarning = "    Low Memory!    ";

inline int background(const Shell& sh) {
  return sh.st.elementColours.panelText.bg;
}

// A value row: black on the panel background.
inline void writeValue(Shell& sh, int row, const std::string& text) {
  writeAt(sh, kValueColumn, row, text, sh.tk.roles.black, background(sh));
}

// The 19-character warning line: black on white.
inline void writeWarning(Shell& sh, const std::string& text) {
  writeAt(sh, kWarningColumn, kWarningRow, text, sh.tk.roles.black, sh.tk.roles.white);
}

inline std::string thresholdLine(unsigned kb) {
  return "Set at " + std::to_string(kb) + " Kbyte from max.";
}
inline std::string memoryLine(unsigned baseKb) {
  return std::to_string(baseKb) + " Kbytes.         ";
}
inline std::string missingLine(unsigned kb) {
  return std::to_string(kb) + " Kbyte(s) missing!";
}

}  // namespace qz::panel
