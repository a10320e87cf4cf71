// The directory list: records with the tree lines that make the walk's order a tree.

#include <string>

#include "chrome/main_screen.hpp"
#include "select/dir_search.hpp"
#include "ui/draw.hpp"

namespace qz {

namespace {

constexpr char kVertical = '\xB3';    // │
constexpr char kBranch = '\xC3';      // ├
constexpr char kLastBranch = '\xC0';  // └
constexpr char kHorizontal = '\xC4';  // ─

// Sets the character at 1-based position pos of a prefix. A position past the prefix's end
// is no cell of the record, so nothing changes there.
void setPrefixChar(DirEntry* entry, std::size_t pos, char c) {
  if (entry != nullptr && pos >= 1 && pos <= entry->prefix.size()) entry->prefix[pos - 1] = c;
}

// Allocates the record of slot n, charged to the shell's heap; false when the largest free
// block is too small to give one.
bool takeRecord(Shell& sh, int n) {
  auto& heap = sh.pc.heap;
  if (heap.largestFreeBlock() < kDirEntryMinFreeBlock) return false;
  if (!heap.allocate(kDirEntryHeapBytes)) return false;
  sh.st.dirList[static_cast<std::size_t>(n)] = std::make_unique<DirEntry>();
  return true;
}

std::string rightAligned(int value, std::size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

}  // namespace

void freeDirList(Shell& sh) {
  for (auto& slot : sh.st.dirList) {
    if (slot) {
      slot.reset();
      sh.pc.heap.release(kDirEntryHeapBytes);
    }
  }
  sh.st.dirCount = 0;
}

void addDirEntry(Shell& sh) {
  auto& st = sh.st;
  const int level = st.walkLevel;
  const int n = ++st.dirCount;

  if (n <= kMaxDirEntries && !st.dirList[static_cast<std::size_t>(n)] && !takeRecord(sh, n)) {
    // The heap cannot hold another record: the list ends here. Its last record, unless it is
    // the root, says that directories are missing, as a full list does.
    st.dirCount = static_cast<std::int16_t>(n - 1);
    if (st.dirCount >= 2) st.dirList[static_cast<std::size_t>(st.dirCount)]->path = kTooManyDirs;
    return;
  }
  if (n >= kMaxDirEntries) {
    st.dirCount = kMaxDirEntries;
    st.dirList[kMaxDirEntries]->path = kTooManyDirs;
    return;
  }

  DirEntry* previous = n > 1 ? st.dirList[static_cast<std::size_t>(n - 1)].get() : nullptr;
  // A record followed by a child, or one that ends a deeper level, is for now the last of
  // its siblings.
  if (level != st.prevWalkLevel && st.prevWalkLevel > 1 && n > 1) {
    setPrefixChar(previous, st.treeIndent.size() + 2, kLastBranch);
  }

  const auto& colours = st.elementColours.promptLine;
  writeAt(sh, 56, 24, "Directories found: " + rightAligned(n, 3), colours.fg, colours.bg);

  st.treeIndent = level > 1 ? std::string(static_cast<std::size_t>(2 * level - 3), ' ') : "";

  DirEntry& entry = *st.dirList[static_cast<std::size_t>(n)];
  const std::string branch{kBranch, kHorizontal};
  if (n == 1) {
    entry.prefix.clear();
  } else if (level <= 1) {
    entry.prefix = branch;
  } else {
    entry.prefix = std::string(1, kVertical) + st.treeIndent.str() + branch;
  }
  entry.path = st.walkDir.str();

  // Back up to a sibling of an earlier record: the records in between (its descendants) get
  // the vertical line in this level's branch column, the previous sibling a branch.
  if (level < st.prevWalkLevel && level > 1) {
    const std::size_t column = static_cast<std::size_t>(2 * level - 1);
    for (int k = n - 1; k >= 1; --k) {
      DirEntry* e = st.dirList[static_cast<std::size_t>(k)].get();
      if (e == nullptr) break;
      if (e->prefix.size() > entry.prefix.size()) {
        setPrefixChar(e, column, kVertical);
      } else {
        setPrefixChar(e, column, kBranch);
        break;
      }
    }
  }

  st.prevWalkLevel = static_cast<std::uint8_t>(level);
}

void finishTree(Shell& sh) {
  auto& st = sh.st;
  if (st.dirCount < 1) return;
  if (st.prevWalkLevel > 1 && st.dirCount > 1) {
    setPrefixChar(st.dirList[static_cast<std::size_t>(st.dirCount)].get(), st.treeIndent.size() + 2,
                  kLastBranch);
  }
  // The last directory directly below the root closes the root's line; the lines of the
  // records below it end there too.
  for (int k = st.dirCount; k >= 1; --k) {
    DirEntry* e = st.dirList[static_cast<std::size_t>(k)].get();
    if (e == nullptr) continue;
    if (e->prefix.size() == 2) {
      e->prefix[0] = kLastBranch;
      break;
    }
    setPrefixChar(e, 1, ' ');
  }
}

}  // namespace qz
