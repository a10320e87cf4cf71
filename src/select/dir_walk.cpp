// The depth-first directory walk: builds the directory list in tool mode and has the
// signature file of every directory copied in backup and restore modes.
//
// The walk keeps one directory search per level, as DOS programs keep one search record per
// level: after coming back from a subdirectory it goes on in the parent where it left off.
// On a tree that does not change during the walk this visits the same directories in the
// same order as scanning the parent again from its first entry and counting past the
// subdirectories already entered, in time linear in the size of each folder.

#include <array>
#include <cstdint>
#include <string>

#include "chrome/main_screen.hpp"
#include "select/dir_search.hpp"
#include "select/tree_copy.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

namespace attr = platform::dos_attr;

bool inCopyMode(const Shell& sh) {
  return sh.st.selectionMode == 'B' || sh.st.selectionMode == 'R';
}

// A directory the walk lists or enters: the directory bit, perhaps with the archive bit
// (read-only, hidden and system do not matter), and not a network server's system tree.
bool isWalkableDirectory(Shell& sh, const platform::DosFindEntry& entry) {
  // Files first, by their directory bit alone: the walk never needs their other facts.
  if (!entry.isDirectory()) return false;
  const auto bits =
      static_cast<std::uint8_t>(entry.attr() & ~(attr::kReadOnly | attr::kHidden | attr::kSystem));
  if (bits != attr::kDirectory && bits != (attr::kDirectory | attr::kArchive)) return false;
  return !isNetworkSystemPath(sh, entry.name);
}

class DirectoryWalk {
 public:
  explicit DirectoryWalk(Shell& sh) : sh_(sh), st_(sh.st), dos_(sh.pc.dos) {}

  void run() {
    const bool copying = inCopyMode(sh_);
    if (!copying) {
      // A hard disk searched last time keeps its list; diskettes may have been changed.
      if (st_.searchRoot == st_.lastSearchRoot.str() && !st_.searchRoot.empty() &&
          upperChar(st_.searchRoot[0]) > 'B' && st_.dirCount > 0) {
        return;
      }
      st_.lastSearchRoot = st_.searchRoot.str();
      freeDirList(sh_);
    }

    home_ = dos_.getDir(0);
    clearError();
    if (dos_.chDir(st_.searchRoot) != 0) {
      // Never walk some other tree in place of the one asked for: a copy that did not
      // start is a stopped copy, and a list that was not built is searched again next time.
      clearError();
      goHome();
      if (copying) {
        st_.copyStopped = true;
      } else {
        st_.lastSearchRoot.clear();
      }
      return;
    }
    st_.walkDir = dos_.getDir(0);
    clearError();

    measureTargetFree(sh_);
    writeFreeSpaceField(sh_, st_.targetFree > 0 ? std::to_string(st_.targetFree) + " bytes." : "");

    st_.walkLevel = 1;
    if (!copying) {
      showPrompt(sh_, "Searching directories.");
      addDirEntry(sh_);
      if (st_.dirCount == 1) st_.dirList[1]->path += " (ALL)";
    } else {
      copySignatureFile(sh_);
      if (st_.copyStopped) {
        closeWindows(sh_, sh_.tk.windowDepth);
        goHome();
        return;
      }
    }
    walkFromRoot(copying);
  }

 private:
  void clearError() { sh_.pc.runtime.ioResult(); }

  void goHome() {
    dos_.chDir(home_);
    clearError();
  }

  void walkFromRoot(bool copying) {
    int level = 1;
    for (;;) {
      const ScanResult result = scanLevel(level, copying);
      if (result == ScanResult::Stopped) return;
      if (result == ScanResult::Entered) {
        ++level;
        st_.walkLevel = static_cast<std::uint8_t>(level);
        started_[static_cast<std::size_t>(level)] = false;
        continue;
      }
      // The level is done.
      if (level == 1) {
        goHome();
        return;
      }
      dos_.chDir("..");
      clearError();
      started_[static_cast<std::size_t>(level)] = false;
      --level;
      st_.walkLevel = static_cast<std::uint8_t>(level);
    }
  }

  enum class ScanResult { Entered, Finished, Stopped };

  // Goes on with the search of the current directory (at the given level), from its first
  // entry when the level is new, and enters the next qualifying subdirectory.
  ScanResult scanLevel(int level, bool copying) {
    const auto L = static_cast<std::size_t>(level);
    platform::DosFindState& search = searches_[L];
    platform::DosFindEntry& entry = entries_[L];
    std::string& previousName = previousNames_[L];
    std::uint16_t error = 0;
    bool first = !started_[L];
    if (first) {
      started_[L] = true;
      previousName.clear();
      error = dos_.findFirst("*.*", attr::kAnyFile, search, entry);
    } else {
      error = dos_.findNext(search, entry);
    }
    for (; error == 0; first = false, error = dos_.findNext(search, entry)) {
      if (!first && entry.name == previousName) break;
      previousName = entry.name;
      if ((first && entry.name == ".") || (!first && entry.name == "..")) continue;
      // The counters reach level 20: directories below it are neither listed nor entered.
      if (level >= kMaxWalkLevel) continue;
      if (!isWalkableDirectory(sh_, entry)) continue;

      if (keyPending(sh_) || mouseEventPending(sh_)) {
        // The input stays for the next prompt. A copy cut short is not a finished copy.
        if (copying) st_.copyStopped = true;
        goHome();
        return ScanResult::Stopped;
      }
      if (dos_.chDir(entry.name) != 0) {
        clearError();
        continue;
      }
      st_.walkDir = dos_.getDir(0);
      clearError();
      if (!copying) {
        addDirEntry(sh_);
      } else {
        copySignatureFile(sh_);
        if (st_.copyStopped) {
          st_.selectedItem = MenuItem::IntegrityTest;
          drawMenuBar(sh_);
          closeWindows(sh_, sh_.tk.windowDepth);
          goHome();
          return ScanResult::Stopped;
        }
      }
      return ScanResult::Entered;
    }
    search = platform::DosFindState{};
    clearError();  // the "no more files" that ends every scan
    return ScanResult::Finished;
  }

  Shell& sh_;
  ShellState& st_;
  platform::Dos& dos_;
  std::string home_;
  // One search per level (1..20), with the entry it stands on and the name before it.
  std::array<bool, kMaxWalkLevel + 1> started_{};
  std::array<platform::DosFindState, kMaxWalkLevel + 1> searches_{};
  std::array<platform::DosFindEntry, kMaxWalkLevel + 1> entries_{};
  std::array<std::string, kMaxWalkLevel + 1> previousNames_{};
};

}  // namespace

void searchDirectories(Shell& sh) {
  DirectoryWalk(sh).run();
}

bool isNetworkSystemPath(Shell& sh, std::string_view path) {
  auto& dos = sh.pc.dos;
  // The drive first: a path on a local drive needs no expansion (the walk asks this for
  // every subdirectory it meets).
  const char drive = path.size() >= 2 && path[1] == ':' ? upperChar(path[0]) : dos.currentDrive();
  if (drive < 'A' || drive > 'Z') return false;
  const auto attributes = dos.deviceAttributes(static_cast<std::uint8_t>(drive - 'A' + 1));
  sh.pc.runtime.ioResult();
  if (!attributes || (*attributes & 0x1000) == 0) return false;
  const std::string full = cutTo(upperCase(dos.fExpand(path)), 67);
  return full.size() >= 2 && full[0] == drive && full.compare(2, 7, "\\SYSTEM") == 0;
}

}  // namespace qz
