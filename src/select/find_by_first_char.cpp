// Typing a character in the browser: the next directory whose name starts with it.

#include <algorithm>
#include <string>

#include "select/browser.hpp"
#include "ui/draw.hpp"

namespace qz {

namespace {

bool startsWith(const Shell& sh, int record, char c) {
  const std::string name = displayName(sh.st.dirList[static_cast<std::size_t>(record)]->path);
  return !name.empty() && name[0] == c;
}

}  // namespace

void findByFirstChar(Shell& sh, char c) {
  auto& st = sh.st;
  c = upperChar(c);
  if (c == '\\') {
    st.dirSelected = 1;
    return;
  }
  // The first match after the selected record, wrapping from the last record to record 2;
  // the root row never matches.
  const int count = st.dirCount;
  const int from = std::max<int>(st.dirSelected, 1);
  for (int k = from + 1; k <= count; ++k) {
    if (startsWith(sh, k, c)) {
      st.dirSelected = static_cast<std::int16_t>(k);
      return;
    }
  }
  for (int k = 2; k <= std::min(from, count); ++k) {
    if (startsWith(sh, k, c)) {
      st.dirSelected = static_cast<std::int16_t>(k);
      return;
    }
  }
  // No directory starts with it: a short tone, whether sounds are on or not.
  sh.pc.sound(800);
  sh.pc.delay(50);
  sh.pc.noSound();
}

}  // namespace qz
