// Drawing the directory list inside the browser window: the visible records, the
// highlighted one and the scroll bar.

#include <algorithm>
#include <string>

#include "select/browser.hpp"
#include "ui/draw.hpp"

namespace qz {

namespace {

constexpr int kFirstRow = 6;
constexpr int kLastRow = 19;
constexpr int kVisibleRecords = kLastRow - kFirstRow + 1;  // 14
constexpr int kTextColumn = 9;

}  // namespace

std::string displayName(std::string_view path) {
  // The "(ALL)" record is shown whole. Other paths show their last component, passed through cutTo
  // with 12; for example, C:\DOS\UTILS gives UTILS.
  if (path.find("\\ (ALL)") != std::string_view::npos) return std::string(path);
  const auto slash = path.rfind('\\');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return cutTo(name, 12);
}

void drawDirList(Shell& sh) {
  auto& st = sh.st;
  if (st.dirCount < 1) return;
  // The clamp keeps the dirList indexing below within records 1 to dirCount.
  st.dirSelected = std::clamp<std::int16_t>(st.dirSelected, 1, st.dirCount);

  const auto& text = st.elementColours.treeText;
  // The window is cleared and scrolled only when the selection reaches the top row or goes below
  // the bottom. For example, with top 1, bottom 14 and selection 16, dirTop becomes 3 and
  // dirBottom 16.
  if (st.dirSelected <= st.dirTop || st.dirSelected > st.dirBottom) {
    fillBox(sh, 8, kFirstRow, st.browserRight, kLastRow, ' ', text.fg, text.bg);
    if (st.dirSelected > st.dirBottom) st.dirTop += st.dirSelected - st.dirBottom;
    if (st.dirSelected < st.dirTop) st.dirTop = st.dirSelected;
    if (st.dirTop < 1) st.dirTop = 1;
    st.dirBottom = static_cast<std::int16_t>(st.dirTop + kVisibleRecords - 1);
    // A list that fits in 14 rows always starts at record 1.
    if (st.dirCount <= kVisibleRecords) {
      st.dirTop = 1;
      st.dirBottom = st.dirCount;
    }
  }

  // With a single record, only the highlighted line below is drawn.
  if (st.dirCount > 1) {
    const int last = std::min<int>(st.dirBottom, st.dirCount);
    for (int k = st.dirTop; k <= last; ++k) {
      const DirEntry& e = *st.dirList[static_cast<std::size_t>(k)];
      writeAt(sh, kTextColumn, kFirstRow + (k - st.dirTop), e.prefix + displayName(e.path), text.fg,
              text.bg);
    }
  }

  const auto& cursor = st.elementColours.treeCursor;
  const DirEntry& selected = *st.dirList[static_cast<std::size_t>(st.dirSelected)];
  // Record 1 is drawn with its full path and no prefix, always at the first row.
  if (st.dirSelected == 1) {
    writeAt(sh, kTextColumn, kFirstRow, selected.path, cursor.fg, cursor.bg);
  } else {
    writeAt(sh, kTextColumn + static_cast<int>(selected.prefix.size()),
            kFirstRow + (st.dirSelected - st.dirTop), displayName(selected.path), cursor.fg,
            cursor.bg);
  }
  drawScrollBar(sh);
}

void drawScrollBar(Shell& sh) {
  const auto& st = sh.st;
  const int column = st.browserRight;
  const auto& text = st.elementColours.treeText;
  writeAt(sh, column, kFirstRow, std::string(1, st.dirSelected > 1 ? '\x18' : '\x19'), text.fg,
          text.bg);
  writeAt(sh, column, kLastRow, std::string(1, st.dirSelected < st.dirCount ? '\x19' : '\x18'),
          text.fg, text.bg);
  for (int row = kFirstRow + 1; row < kLastRow; ++row) {
    writeAt(sh, column, row, "\xB2", text.fg, text.bg);
  }
  const int markerBg = sh.tk.roles.black;
  if (st.dirCount >= kVisibleRecords) {
    // The marker moves over rows 7 to 18: selection 1 gives row 7, and selection 14 of 14 gives 13
    // * 12 / 14 + 7 = 18.
    const int row = (st.dirSelected - 1) * 12 / st.dirCount + 7;
    writeAt(sh, column, row, "\x04", text.fg, markerBg);
  } else {
    // Lists shorter than 14 records get a fixed mark at row 18.
    writeAt(sh, column, 18, "\x12", text.fg, markerBg);
  }
}

}  // namespace qz
