// The keys every screen shares, tried on each screen that takes them: help, sounds and the
// three quit keys. Where a screen leaves one out, the key must do nothing there.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "backup/backup_dialog.hpp"
#include "select/browser.hpp"
#include "select/drive_bar.hpp"
#include "submenus/integrity_menu.hpp"
#include "submenus/submenu_fixture.hpp"
#include "ui/input.hpp"

namespace qz::test {
namespace {

using Script = std::function<void(TestMachine&)>;

// One screen: the keys that bring it up, the screen itself, and Esc to leave it.
struct Screen {
  const char* name;
  Script reach;
  std::function<void(Shell&)> run;
};

struct Takes {
  bool help, sound, f10, altQ, altX;
};

void noKeys(TestMachine&) {}

const Screen kDriveBar{"drive bar", noKeys, [](Shell& sh) { selectDrive(sh, StartAction::Wait); }};
const Screen kBrowser{"browser", noKeys, [](Shell& sh) {
                        selectDrive(sh, StartAction::AcceptAtOnce);
                        browseDirectories(sh, StartAction::Wait);
                      }};
const Screen kIntegritySubmenu{"integrity submenu", noKeys,
                               [](Shell& sh) { integritySubmenu(sh, StartAction::Wait); }};
const Screen kBackupChoice{"backup choice window",
                           [](TestMachine& tm) { tm.key(keys::kEnter); },  // partition C:
                           [](Shell& sh) { offlineBackupDialog(sh); }};
const Screen kBackupFloppy{"backup floppy window",
                           [](TestMachine& tm) { tm.key(keys::kEnter).key(keys::kEnter); },
                           [](Shell& sh) { offlineBackupDialog(sh); }};

const struct {
  const Screen& screen;
  Takes takes;
} kScreens[] = {
    {kDriveBar, {true, true, true, true, true}},
    {kBrowser, {true, true, true, true, true}},
    {kIntegritySubmenu, {true, true, true, true, true}},
    {kBackupChoice, {true, true, false, true, true}},
    {kBackupFloppy, {false, false, false, true, true}},
};

// A machine with the help reader and its help file, the shell brought up, sounds off.
void prepare(TestMachine& tm) {
  tm.writeFile("C:\\QZ\\QZHELP.EXE", "help reader");
  tm.writeFile("C:\\QZ\\QZHELP.H!", "help text");
  tm.makeDir("C:\\DOS");
  bringUpShellState(tm);
}

TEST(CommonKeys, HelpOnEveryScreenThatTakesIt) {
  for (const auto& s : kScreens) {
    SCOPED_TRACE(s.screen.name);
    TestMachine tm;
    prepare(tm);
    s.screen.reach(tm);
    tm.key(keys::kF1).key(keys::kEsc);
    tm.run(s.screen.run);
    const bool helped =
        tm.children.size() == 1 && tm.children[0].dosPath.find("QZHELP.EXE") != std::string::npos;
    EXPECT_EQ(helped, s.takes.help);
  }
}

TEST(CommonKeys, SoundToggleOnEveryScreenThatTakesIt) {
  for (const auto& s : kScreens) {
    SCOPED_TRACE(s.screen.name);
    TestMachine tm;
    prepare(tm);
    ASSERT_FALSE(tm.shell().st.soundOn);
    s.screen.reach(tm);
    tm.key(keys::kAltS).key(keys::kEsc);
    tm.run(s.screen.run);
    EXPECT_EQ(tm.shell().st.soundOn, s.takes.sound);
  }
}

// The quit question answered yes ends the program; a screen that does not take the key
// reads the answer as one of its own keys instead and is then left with Esc.
TEST(CommonKeys, QuitKeysOnEveryScreenThatTakesThem) {
  const struct {
    const char* name;
    KeyWord key;
    bool Takes::*taken;
  } quitKeys[] = {
      {"F10", keys::kF10, &Takes::f10},
      {"Alt+Q", keys::kAltQ, &Takes::altQ},
      {"Alt+X", keys::kAltX, &Takes::altX},
  };
  for (const auto& s : kScreens) {
    for (const auto& q : quitKeys) {
      SCOPED_TRACE(std::string(s.screen.name) + ", " + q.name);
      TestMachine tm;
      prepare(tm);
      s.screen.reach(tm);
      tm.key(q.key).keys("y").key(keys::kEsc);
      const RunResult r = tm.run(s.screen.run);
      EXPECT_EQ(r.halted, s.takes.*q.taken);
      if (r.halted) {
        EXPECT_EQ(r.exitCode, 0);
      }
    }
  }
}

}  // namespace
}  // namespace qz::test
