/*
 * Draws a help page into text-mode video memory and copies that memory to a console as ANSI escape
 * sequences. drawHelpPage writes the frame, title, line count, the visible rows of a PageView, the
 * link colours and the key line through the screen kit. screenAsAnsi then reads every cell back.
 * ConsolePresenter sends that text, hiding the cursor and turning off line wrap on the first
 * present, and leave turns both back on.
 */
#include "tools/qzhelp/help_screen.hpp"

#include <algorithm>

namespace qz::tools::qzhelp {

namespace {

constexpr std::uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC,
                       kHorizontal = 0xCD, kVertical = 0xBA;
constexpr int kCols = 80;
constexpr int kFrameBottom = kTextTop + kTextRows;  // row 24
constexpr int kKeyRow = 25;

// A negative count gives an empty string rather than a huge size.
std::string repeated(std::uint8_t ch, int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), static_cast<char>(ch));
}

// Cuts text to a width.
std::string fitted(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, width));
}

}  // namespace

HelpColours helpColours(const platform::VideoMemory& video) {
  // Video mode 7 gets its own attribute set; every other mode gets the second.
  if (video.mode() == 7) return {0x0F, 0x07, 0x0F, 0x0F, 0x70, 0x70, 0x70};
  return {0x1B, 0x17, 0x1E, 0x1E, 0x30, 0x30, 0x34};
}

void drawHelpPage(platform::Machine& pc, std::string_view title, const PageView& view,
                  bool escLeaves) {
  const HelpColours c = helpColours(pc.video);
  platform::ScreenKit& kit = pc.kit;

  // Frame and its edges.
  kit.fastWrite(1, 1,
                std::string(1, static_cast<char>(kTopLeft)) + repeated(kHorizontal, kCols - 2) +
                    std::string(1, static_cast<char>(kTopRight)),
                c.frame);
  // The title is cut to 72 characters so that, with its two blanks, it stays within the top edge.
  // It is centred by 1-based column: a 10-character shown title starts at column 36.
  const std::string shownTitle = " " + fitted(title, kCols - 8) + " ";
  kit.fastWrite(static_cast<int>(kCols - shownTitle.size()) / 2 + 1, 1, shownTitle, c.title);
  // Each side edge also writes a blank just inside the border, which keeps a gap around the text
  // area.
  for (int row = kTextTop; row < kFrameBottom; ++row) {
    kit.fastWrite(1, row, std::string(1, static_cast<char>(kVertical)) + " ", c.frame);
    kit.fastWrite(kCols - 1, row, std::string(" ") + static_cast<char>(kVertical), c.frame);
  }
  kit.fastWrite(1, kFrameBottom,
                std::string(1, static_cast<char>(kBottomLeft)) + repeated(kHorizontal, kCols - 2) +
                    std::string(1, static_cast<char>(kBottomRight)),
                c.frame);
  const std::size_t total = view.lines().size();
  std::string position;
  if (total <= view.rows()) {
    position = " All " + std::to_string(total) + (total == 1 ? " line " : " lines ");
  } else {
    const std::size_t last = std::min(total, view.top() + view.rows());
    position = " Lines " + std::to_string(view.top() + 1) + "-" + std::to_string(last) + " of " +
               std::to_string(total) + " ";
  }
  // Right-aligned so the note ends at column 77, short of the bottom-right corner.
  kit.fastWrite(kCols - 2 - static_cast<int>(position.size()), kFrameBottom, position, c.frame);

  // Text, with the links in their colours.
  for (int r = 0; r < kTextRows; ++r) {
    const std::size_t index = view.top() + static_cast<std::size_t>(r);
    std::string text;
    if (index < total) text = fitted(view.lines()[index].text, kTextWidth);
    // Every row is padded to the full width so text of an earlier page is overwritten; rows past
    // the end come out blank.
    text.resize(kTextWidth, ' ');
    kit.fastWrite(kTextLeft, kTextTop + r, text, c.text);
  }
  for (std::size_t i = 0; i < view.links().size(); ++i) {
    const LinkPlace& l = view.links()[i];
    // Skips links that are out of the window, past the drawn rows or starting beyond the text
    // width. The length is clipped so the colouring stays within the text area.
    if (l.row < view.top() || l.row >= view.top() + view.rows() ||
        l.row - view.top() >= static_cast<std::size_t>(kTextRows) || l.column >= kTextWidth) {
      continue;
    }
    const int length = static_cast<int>(std::min(l.length, kTextWidth - l.column));
    // Only attributes change, so the text written above stays in place.
    kit.changeAttr(kTextLeft + static_cast<int>(l.column),
                   kTextTop + static_cast<int>(l.row - view.top()), length,
                   static_cast<int>(i) == view.selectedIndex() ? c.selected : c.link);
  }

  // Keys: names in their own colour, what they do after them.
  struct Key {
    const char* name;
    const char* action;
  };
  const Key keys[] = {{"Esc", escLeaves ? "Leave" : "Index"},
                      {"PgUp/PgDn/Home/End", "Page"},
                      {"Tab", "Link"},
                      {"Enter", "Go"},
                      {"Bksp", "Back"},
                      {"F1", "Index"}};
  // The whole key row is cleared first, since the entries do not reach the right edge.
  kit.fastWrite(1, kKeyRow, std::string(kCols, ' '), c.keys);
  int col = 2;
  for (const Key& k : keys) {
    const std::string name = k.name;
    const std::string action = std::string(" ") + k.action + "  ";
    kit.fastWrite(col, kKeyRow, name, c.keyNames);
    kit.fastWrite(col + static_cast<int>(name.size()), kKeyRow, action, c.keys);
    // Each entry is its name in the name colour, then the action and two blanks, laid out from
    // column 2.
    col += static_cast<int>(name.size() + action.size());
  }
  pc.video.touch();
}

std::string screenAsAnsi(const platform::VideoMemory& video) {
  // BIOS colour numbers (blue is 1, red is 4) to ANSI (red is 1, blue is 4).
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string out;
  // A colour sequence is sent only when the attribute differs from the previous cell, carried
  // across rows; -1 forces one at the first cell.
  int current = -1;
  for (int row = 1; row <= 25 && row <= video.rows(); ++row) {
    // Each row starts with an absolute cursor move, so the output does not depend on the console's
    // line wrapping.
    out += "\x1b[" + std::to_string(row) + ";1H";
    for (int col = 1; col <= kCols; ++col) {
      const std::uint8_t attr = video.attrAt(col, row);
      if (attr != current) {
        const int fg = attr & 0x0F;
        const int bg = (attr >> 4) & 0x07;
        // Foregrounds 8-15 use the bright codes 90-97. The background takes only the low three
        // bits, so its high bit is dropped: attribute 0x9C gives 91 on 44.
        out += "\x1b[0;" + std::to_string(fg >= 8 ? 90 + kAnsi[fg - 8] : 30 + kAnsi[fg]) + ";" +
               std::to_string(40 + kAnsi[bg]) + "m";
        current = attr;
      }
      std::uint8_t ch = video.charAt(col, row);
      // Bytes the console would take as line ends, tabs, bells or escapes show as blanks.
      if (ch == 0 || ch == '\r' || ch == '\n' || ch == '\t' || ch == 0x07 || ch == 0x08 ||
          ch == 0x1B) {
        ch = ' ';
      }
      out.push_back(static_cast<char>(ch));
    }
  }
  // Attributes are reset after the screen so later console output keeps its own colours.
  return out + "\x1b[0m";
}

void ConsolePresenter::present(platform::Machine& pc) {
  std::string out;
  if (!started_) {
    // Sent only on the first present of a run; started_ lets leave undo them once, and leave
    // without any present writes nothing.
    out += "\x1b[?25l\x1b[?7l";
    started_ = true;
  }
  out += screenAsAnsi(pc.video);
  pc.host.writeStdout(out);
}

void ConsolePresenter::leave(platform::Machine& pc) {
  if (!started_) return;
  // Resets attributes, clears the screen, homes the cursor and turns wrapping and the cursor back
  // on. Clearing started_ makes a later present send the setup again.
  pc.host.writeStdout("\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h");
  started_ = false;
}

}  // namespace qz::tools::qzhelp
