/*
 * Shows questions and timed messages in one-line pop-up windows opened on the window stack. Texts
 * are cut to 67 characters first, and the window's width follows the cut text.
 */
#include "ui/prompts.hpp"

#include <string>

#include "platform/short_string.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

// Message and question texts are kept to this many characters.
constexpr std::size_t kMaxMessage = 67;

constexpr int kPollMs = 100;
constexpr int kDefaultTimeoutMs = 1500;
constexpr int kWaitForeverMs = 5000;

// Rounds down rather than toward zero: -9 gives -5.
int floorDiv2(int v) {
  return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

}  // namespace

bool askYesNo(Shell& sh, std::string_view question) {
  const std::string q = cutTo(question, kMaxMessage);
  const int n = static_cast<int>(q.size());
  // A text of 11 characters gives half 5 and odd 1, so the window spans columns 34 to 46 and the
  // text starts at column 35, one blank from each edge.
  const int half = n / 2;
  const int odd = n % 2;
  const auto& colours = sh.st.elementColours;

  hideMouse(sh);
  openWindow(sh, sh.tk.roles.lightMagenta, colours.question.bg, 39 - half, 18, 40 + half + odd, 18);
  drawShadow(sh, colours.shadow, 39 - half, 18, 40 + half + odd, 18);
  writeAt(sh, 40 - half, 18, q, colours.question.fg, colours.question.bg);

  showMouse(sh);
  sh.st.lastKey = readKeyOrButton(sh);
  // Only the low byte of the key word is compared, upper-cased, so 'y' counts as 'Y'; lastKey and
  // lastKeyChar stay set for the caller.
  sh.st.lastKeyChar = upperChar(static_cast<char>(sh.st.lastKey & 0xFF));
  return sh.st.lastKeyChar == '\r' || sh.st.lastKeyChar == 'Y' ||
         sh.st.lastKey == keys::kLeftButton;
}

KeyWord messageBox(Shell& sh, std::string_view text, int x, int y, int frameFg, int textFg, int bg,
                   int timeoutMs) {
  const std::string t = cutTo(text, kMaxMessage);
  const int n = static_cast<int>(t.size());
  KeyWord result = keys::kNone;

  flushInput(sh);
  if (timeoutMs == 0) timeoutMs = kDefaultTimeoutMs;

  openWindow(sh, frameFg, bg, x, y, x + n + 1, y);
  drawShadow(sh, sh.st.elementColours.shadow, x, y, x + n + 1, y);
  writeAt(sh, x + 1, y, t, textFg, bg);

  if (timeoutMs >= kWaitForeverMs) {
    static constexpr std::string_view kWaiting = " Waiting for a key ";
    // With a 10-character text, 10 minus 19 gives -9, halved to -5, so the label starts at x - 3
    // on the frame's bottom row.
    writeAt(sh, x + 2 + floorDiv2(n - static_cast<int>(kWaiting.size())), y + 1, kWaiting, frameFg,
            bg);
    result = readKeyOrButton(sh);
  } else {
    int count = 0;
    do {
      sh.pc.delay(kPollMs);
      ++count;
      if (keyPending(sh) || mouseEventPending(sh)) {
        result = readKeyOrButton(sh);
        break;
      }
    } while (kPollMs * count <= timeoutMs);
  }

  closeWindows(sh, 1);
  flushInput(sh);
  return result;
}

KeyWord centredMessage(Shell& sh, std::string_view text, int y, int frameFg, int textFg, int bg,
                       int timeoutMs) {
  const std::string t = cutTo(text, kMaxMessage);
  return messageBox(sh, t, 40 - static_cast<int>(t.size()) / 2, y, frameFg, textFg, bg, timeoutMs);
}

}  // namespace qz
