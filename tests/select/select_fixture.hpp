#pragma once
// A test machine with the toolkit up as start-up brings it, sounds off, and helpers that
// read the directory list the way the browser shows it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "select/browser.hpp"
#include "select/dir_search.hpp"
#include "support/toolkit_fixture.hpp"

namespace qz::test {

// Brings the shell up on the machine as described so far; the current directory is C:\.
inline Shell& bringUpSelect(TestMachine& tm) {
  Shell& sh = bringUpToolkit(tm);
  sh.st.lastDriveLetter = tm.config.drives.rbegin()->first;
  sh.st.driveLetter = 'C';
  sh.st.driveSpec = "C:";
  sh.pc.dos.chDir("C:\\");
  sh.pc.runtime.ioResult();
  return sh;
}

// A tool-mode search of a drive's root as the drive selection runs it.
inline void searchDrive(Shell& sh, char drive) {
  sh.st.selectionMode = 'T';
  sh.st.driveLetter = drive;
  sh.st.driveSpec = std::string{drive, ':'};
  sh.st.searchRoot = std::string{drive, ':', '\\'};
  searchDirectories(sh);
  finishTree(sh);
}

class SelectTest : public ::testing::Test {
 protected:
  TestMachine tm;

  Shell& up() { return bringUpSelect(tm); }

  // A tool-mode search of a drive's root as the drive selection runs it.
  static void search(Shell& sh, char drive) { searchDrive(sh, drive); }

  // Record k as the browser shows it: tree lines and name, in UTF-8.
  std::string shown(Shell& sh, int k) {
    const DirEntry& e = *sh.st.dirList[static_cast<std::size_t>(k)];
    return platform::cp437ToUtf8(e.prefix.str() + displayName(e.path));
  }

  std::vector<std::string> shownList(Shell& sh) {
    std::vector<std::string> out;
    for (int k = 1; k <= sh.st.dirCount; ++k) out.push_back(shown(sh, k));
    return out;
  }

  std::vector<std::string> paths(Shell& sh) {
    std::vector<std::string> out;
    for (int k = 1; k <= sh.st.dirCount; ++k) out.push_back(sh.st.dirList[k]->path.str());
    return out;
  }
};

}  // namespace qz::test
