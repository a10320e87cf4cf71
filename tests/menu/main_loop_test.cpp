// The main menu loop: its key table, the Go! button, clicks on the menu bar and the quit
// confirmation with the farewell screen.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chrome/screen_chrome.hpp"
#include "menu/main_menu.hpp"
#include "menu_fixture.hpp"
#include "ui/input.hpp"

namespace qz::test {
namespace {

const char* const kDrivePrompt = "Select drive. Use arrows, key, Ctrl+key or mouse.";
// Shown on row 18 while the quit confirmation is open.
const char* const kQuitQuestion = "Confirm to Quit. (Y/N)?";

// The suite's programs and help file in the program directory, CONFIG.SYS for the viewer.
void installSuite(TestMachine& tm) {
  tm.writeFile("C:\\QZ\\QZX.EXE", "comparer");
  tm.writeFile("C:\\QZ\\MORVELAN.EXE", "recovery");
  tm.writeFile("C:\\QZ\\QZHELP.EXE", "help reader");
  tm.writeFile("C:\\QZ\\QZHELP.H!", "help text");
  // Read by the Alt+C case, whose prompt line names this file.
  tm.writeFile("C:\\CONFIG.SYS", "FILES=30\r\n");
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string promptLine(TestMachine& tm) {
  // The prompt line is row 24 without column 1 and without trailing spaces.
  return rtrim(tm.rowText(24)).substr(1);
}

// ---------------------------------------------------------------------------------------
// The key table: each row of it, pressed on the main menu started with "/0".

struct KeyCase {
  const char* name = "";
  // Appended after "/0". The cases show "/R" starting on item 3 and "/V" on item 4; without either
  // the menu starts on item 1.
  std::vector<std::string> args = {};  // besides "/0"
  // Queues keys or clicks on the machine before the shell runs.
  std::function<void(TestMachine&)> input = {};
  // Expected effect.
  std::optional<int> item = {};  // selectedItem afterwards
  // Empty means no child may run; otherwise exactly one must, with this DOS path.
  std::string child = {};        // program run ("" none), with its command tail
  // Compared only when child is set.
  std::string tail = {};
  std::string prompt = {};  // prompt line afterwards ("" not checked)
  // Checked in every case, in both directions, against row 18.
  bool asksToQuit = false;
  std::optional<bool> soundOn = {};
  // Checked in every case; most cases leave the default drive C.
  char driveLetter = 'C';
};

std::function<void(TestMachine&)> press(KeyWord k) {
  return [k](TestMachine& tm) { tm.key(k); };
}
std::function<void(TestMachine&)> type(const char* text) {
  return [text](TestMachine& tm) { tm.keys(text); };
}
// buttons is the mouse button mask the cases use: 1 left, 2 right, 4 centre.
std::function<void(TestMachine&)> mouseButton(std::uint16_t buttons, int col, int row) {
  return [=](TestMachine& tm) { tm.click(col, row, buttons); };
}

const std::vector<KeyCase>& keyCases() {
  // Built once and shared across iterations.
  static const std::vector<KeyCase> cases = {
      {.name = "left button on another item",
       .input = mouseButton(1, 25, 2),
       .item = 2,
       .prompt = "Twin-scrutinizer, compare to virus sample or to suspected file."},
      {.name = "Home",
       .args = {"/R"},
       .input = press(keys::kHome),
       .item = 1,
       .prompt = "QZB integrity monitoring and restoration."},
      {.name = "End",
       .input = press(keys::kEnd),
       .item = 4,
       .prompt = "QZSCAN common virus scanner and remover."},
      {.name = "Right", .input = press(keys::kRight), .item = 2},
      {.name = "Right stops at 4", .args = {"/V"}, .input = press(keys::kRight), .item = 4},
      {.name = "Left", .args = {"/R"}, .input = press(keys::kLeft), .item = 2},
      {.name = "Left stops at 1", .input = press(keys::kLeft), .item = 1},
      {.name = "Alt+A without AUTOEXEC.BAT",
       .input = press(keys::kAltA),
       .item = 1,
       .prompt = "No report file was found in directory C:\\"},
      {.name = "Alt+C", .input = press(keys::kAltC), .item = 1, .prompt = "C:\\CONFIG.SYS"},
      {.name = "Alt+Q", .input = press(keys::kAltQ), .asksToQuit = true},
      {.name = "F10", .input = press(keys::kF10), .asksToQuit = true},
      {.name = "Alt+X", .input = press(keys::kAltX), .asksToQuit = true},
      {.name = "Q", .input = type("Q"), .asksToQuit = true},
      {.name = "q", .input = type("q"), .asksToQuit = true},
      {.name = "Alt+H", .input = press(keys::kAltH), .item = 2, .child = "C:\\QZ\\QZX.EXE"},
      {.name = "centre button",
       .input = mouseButton(4, 10, 10),
       .item = 1,
       .child = "C:\\QZ\\QZHELP.EXE",
       .tail = "QZB/Q/P /M=C:\\QZ\\QZHELP.H!"},
      {.name = "F1",
       .args = {"/V"},
       .input = press(keys::kF1),
       .item = 4,
       .child = "C:\\QZ\\QZHELP.EXE",
       .tail = "QZSCAN/Q/P /M=C:\\QZ\\QZHELP.H!"},
      {.name = "Alt+S", .input = press(keys::kAltS), .item = 1, .soundOn = false},
      {.name = "Alt+R", .input = press(keys::kAltR), .item = 3},
      {.name = "R", .input = type("R"), .item = 3},
      {.name = "r", .input = type("r"), .item = 3},
      {.name = "H", .input = type("H"), .item = 2},
      {.name = "h", .input = type("h"), .item = 2},
      {.name = "Alt+I",
       .args = {"/R"},
       .input = press(keys::kAltI),
       .item = 1,
       .prompt = kDrivePrompt},
      {.name = "I", .args = {"/R"}, .input = type("I"), .item = 1, .prompt = kDrivePrompt},
      {.name = "i", .args = {"/R"}, .input = type("i"), .item = 1, .prompt = kDrivePrompt},
      {.name = "Alt+O",
       .input = press(keys::kAltO),
       .item = 1,
       .prompt = "Select the drive to backup or restore. Press ENTER when done."},
      {.name = "Alt+V", .input = press(keys::kAltV), .item = 4, .prompt = kDrivePrompt},
      {.name = "V", .input = type("V"), .item = 4, .prompt = kDrivePrompt},
      {.name = "v", .input = type("v"), .item = 4, .prompt = kDrivePrompt},
      {.name = "right button", .input = mouseButton(2, 10, 10), .asksToQuit = true},
      {.name = "Esc", .input = press(keys::kEsc), .asksToQuit = true},
      {.name = "Enter", .input = press(keys::kEnter), .item = 1, .prompt = kDrivePrompt},
      {.name = "Enter on the recovery tool",
       .args = {"/R"},
       .input = press(keys::kEnter),
       .item = 3,
       .child = "C:\\QZ\\MORVELAN.EXE"},
      // The Ctrl+letter rule, with the file comparer selected so that a started flow shows.
      {.name = "Ctrl+A changes the drive",
       .input = [](TestMachine& tm) { tm.keys("h").key(ctrlKey('a')); },
       .item = 2,
       .prompt = kDrivePrompt,
       .driveLetter = 'A'},
      {.name = "Ctrl+C on drive C starts the flow",
       .input = [](TestMachine& tm) { tm.keys("h").key(ctrlKey('c')); },
       .item = 2,
       .child = "C:\\QZ\\QZX.EXE"},
      {.name = "Ctrl+Z beyond the last drive starts the flow",
       .input = [](TestMachine& tm) { tm.keys("h").key(ctrlKey('z')); },
       .item = 2,
       .child = "C:\\QZ\\QZX.EXE"},
      {.name = "Tab is letter I, beyond the last drive",
       .input = [](TestMachine& tm) { tm.keys("h\t"); },
       .item = 2,
       .child = "C:\\QZ\\QZX.EXE"},
      {.name = "a key outside the table",
       .input = type("x"),
       .item = 1,
       .prompt = "QZB integrity monitoring and restoration."},
      {.name = "a digit", .input = type("7"), .item = 1},
  };
  return cases;
}

TEST(MainMenuKeys, EveryRowOfTheKeyTable) {
  // Each case runs on a fresh machine with the suite installed.
  for (const KeyCase& c : keyCases()) {
    SCOPED_TRACE(c.name);
    TestMachine tm;
    installSuite(tm);
    tm.args = {"/0"};
    tm.args.insert(tm.args.end(), c.args.begin(), c.args.end());
    c.input(tm);
    auto r = tm.runShell();
    // Every case must leave the shell waiting for more input, so state is inspected mid-run.
    ASSERT_TRUE(r.scriptExhausted);
    const auto& st = tm.shell().st;
    if (c.item) {
      // itemNumber gives the item as 1 to 4.
      EXPECT_EQ(itemNumber(st.selectedItem), *c.item);
    }
    if (c.child.empty()) {
      EXPECT_TRUE(tm.children.empty());
    } else {
      ASSERT_EQ(tm.children.size(), 1u);
      EXPECT_EQ(tm.children[0].dosPath, c.child);
      EXPECT_EQ(tm.children[0].commandTail, c.tail);
    }
    if (!c.prompt.empty()) {
      EXPECT_EQ(promptLine(tm), c.prompt);
    }
    // In every case, the question must be shown exactly when asksToQuit is set.
    EXPECT_EQ(tm.rowText(18).find(kQuitQuestion) != std::string::npos, c.asksToQuit);
    if (c.soundOn) {
      EXPECT_EQ(st.soundOn, *c.soundOn);
    }
    EXPECT_EQ(st.driveLetter, c.driveLetter);
  }
}

// The first Alt+S turns sounds off and the second turns them on again, sounding one sweep whose
// end tones each play once.
TEST(MainMenuKeys, SoundsComeBackOnWithARisingChirp) {
  TestMachine tm;
  tm.args = {"/0"};
  tm.key(keys::kAltS).key(keys::kAltS);
  tm.runShell();
  EXPECT_TRUE(tm.shell().st.soundOn);
  // One sweep from 400 to 2000 Hz.
  EXPECT_EQ(tm.toneCount(400), 1);
  EXPECT_EQ(tm.toneCount(2000), 1);
}

// Without arguments the integrity flow starts at once and accepts drive C without a key.
TEST(MainMenuKeys, DefaultStartActionRunsTheIntegrityFlowAtOnce) {
  TestMachine tm;
  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  // The drive was accepted without a key and its directories were listed.
  EXPECT_EQ(tm.shell().st.searchRoot.str(), "C:\\");
  EXPECT_GE(tm.shell().st.dirCount, 1);
  // At least one window is still open, so the flow is waiting for input.
  EXPECT_GE(tm.shell().tk.windowDepth, 1);
}

// ---------------------------------------------------------------------------------------
// Go! button

TEST(GoButton, IsDrawnWithItsCaptionAndShadow) {
  TestMachine tm;
  tm.args = {"/0"};
  tm.runShell();
  // The button spans columns 32 to 40 of rows 6 to 8.
  EXPECT_EQ(tm.textAt(32, 6, 9), " ┌─────┐ ");
  EXPECT_EQ(tm.textAt(32, 7, 9), " │ Go! │ ");
  EXPECT_EQ(tm.textAt(32, 8, 9), " └─────┘ ");
  EXPECT_EQ(tm.attrAt(33, 6), 0x2A);    // light green on green
  EXPECT_EQ(tm.attrAt(35, 7), 0x2E);    // yellow on green
  // Column 41 lies just past the button; a black background there is the shadow.
  EXPECT_EQ(tm.attrAt(41, 7) >> 4, 0);  // shadow
}

TEST(GoButton, WithoutAMouseTheCaptionNamesAltG) {
  TestMachine tm;
  tm.config.mouse = false;
  tm.args = {"/0"};
  tm.runShell();
  // Without a mouse the caption names the key instead of "Go!".
  EXPECT_EQ(tm.textAt(34, 7, 5), "AltG!");
}

TEST(GoButton, AltGStartsTheSelectedFlowOnce) {
  TestMachine tm;
  installSuite(tm);
  tm.args = {"/0"};
  tm.keys("h").key(keys::kAltG).keys(" ");  // the space ends the comparer's resume box
  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  ASSERT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(tm.children[0].dosPath, "C:\\QZ\\QZX.EXE");
  // goLatch is cleared after the flow, so the flow starts once.
  EXPECT_FALSE(tm.shell().st.goLatch);
}

TEST(GoButton, ClickOnTheButtonStartsTheSelectedFlowOnce) {
  TestMachine tm;
  installSuite(tm);
  tm.args = {"/0"};
  // Column 36, row 7 is inside the frame.
  tm.keys("h").click(36, 7).keys(" ");
  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  EXPECT_EQ(tm.children.size(), 1u);
}

TEST(GoButton, ClickBesideTheButtonDoesNothing) {
  TestMachine tm;
  installSuite(tm);
  tm.args = {"/0"};
  // Column 32 is the blank left of the frame, column 41 the shadow and row 9 lies below the
  // button; none of them starts the flow.
  tm.keys("h").click(32, 7).click(41, 7).click(36, 9);
  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  EXPECT_TRUE(tm.children.empty());
}

TEST(GoButton, AltGStartsTheIntegrityFlowWithAutoAccept) {
  TestMachine tm;
  tm.args = {"/0"};
  tm.key(keys::kAltG);
  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  // The drive was accepted without a key and its directories were listed.
  EXPECT_EQ(tm.shell().st.searchRoot.str(), "C:\\");
  EXPECT_GE(tm.shell().st.dirCount, 1);
}

// ---------------------------------------------------------------------------------------
// Clicks on the menu bar

TEST(MenuBarClicks, ColumnsOfRowTwo) {
  struct Case {
    int column, item;
  };
  // Columns 1, 20, 40 and 60 select items 1 to 4; column 80 leaves item 1 selected.
  for (const Case& c : {Case{1, 1}, Case{20, 2}, Case{40, 3}, Case{60, 4}, Case{80, 1}}) {
    SCOPED_TRACE(c.column);
    TestMachine tm;
    installSuite(tm);
    tm.args = {"/0"};
    tm.click(c.column, 2);
    auto r = tm.runShell();
    ASSERT_TRUE(r.scriptExhausted);
    EXPECT_EQ(itemNumber(tm.shell().st.selectedItem), c.item);
    EXPECT_TRUE(tm.children.empty());
    // A single click only selects; no window opens.
    EXPECT_EQ(tm.shell().tk.windowDepth, 0);
  }
}

TEST(MenuBarClicks, SecondClickOnAnItemStartsItsFlow) {
  TestMachine tm;
  installSuite(tm);
  tm.args = {"/0"};
  // The first click selects item 3; the second, on the same item at another column, runs its tool.
  tm.click(45, 2).click(50, 2);
  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  EXPECT_EQ(itemNumber(tm.shell().st.selectedItem), 3);
  ASSERT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(tm.children[0].dosPath, "C:\\QZ\\MORVELAN.EXE");
}

TEST(BottomClicks, FieldsOfTheHelpLine) {
  TestMachine tm;
  installSuite(tm);
  tm.args = {"/0"};
  // The row 25 fields used: help near column 8, quit near 20, sounds near 45 and off-line near 70.
  tm.click(8, 25);   // help
  tm.click(45, 25);  // sounds
  tm.click(20, 25);  // quit, declined below
  tm.keys("n");
  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  ASSERT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(tm.children[0].commandTail, "QZB/Q/P /M=C:\\QZ\\QZHELP.H!");
  EXPECT_FALSE(tm.shell().st.soundOn);
  // The "n" declines the quit, so the shell does not halt.
  EXPECT_FALSE(r.halted);
}

TEST(BottomClicks, HelpOnTheOffLineFieldOpensThatTopic) {
  TestMachine tm;
  installSuite(tm);
  tm.args = {"/0"};
  // Help follows the mouse: F1 over the off-line field opens the "off-line" topic instead of the
  // selected item's.
  tm.mouseTo(70, 25).key(keys::kF1);
  tm.runShell();
  ASSERT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(tm.children[0].commandTail, "off-line/Q/P /M=C:\\QZ\\QZHELP.H!");
}

TEST(BottomClicks, OffLineFieldOpensTheBackupDialog) {
  TestMachine tm;
  tm.args = {"/0"};
  tm.click(70, 25);
  tm.runShell();
  EXPECT_EQ(promptLine(tm), "Select the drive to backup or restore. Press ENTER when done.");
}

// ---------------------------------------------------------------------------------------
// Quit

TEST(Quit, DeclinedLeavesTheScreenAsItWas) {
  // A machine without input gives the baseline screen.
  TestMachine before;
  before.args = {"/0"};
  before.runShell();

  const std::vector<std::pair<const char*, std::function<void(TestMachine&)>>> answers = {
      {"Esc", press(keys::kEsc)},
      {"N", type("n")},
      {"right button", mouseButton(2, 41, 13)},  // where the mouse cursor already is
  };
  for (const auto& [name, answer] : answers) {
    SCOPED_TRACE(name);
    TestMachine tm;
    tm.args = {"/0"};
    tm.key(keys::kEsc);
    answer(tm);
    auto r = tm.runShell();
    ASSERT_TRUE(r.scriptExhausted);
    // A declined quit leaves the screen byte-for-byte as before it was asked.
    EXPECT_EQ(screenBytes(tm), screenBytes(before));
    EXPECT_EQ(tm.shell().tk.windowDepth, 0);
  }
}

// Builds the 25 expected farewell rows. Box and block characters are multi-byte in UTF-8, so rows
// holding them are longer than 80 bytes but still 80 columns wide.
std::vector<std::string> farewellScreen() {
  auto repeat = [](const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  auto pad = [](std::string s, std::size_t utf8Extra = 0) {
    // resize pads plain ASCII text to 80 bytes.
    s.resize(80 + utf8Extra, ' ');
    return s;
  };
  const std::string agents =
      " See the agents list. Also available on AOL, CompuServe and the Internet.";
  std::vector<std::string> rows(25, std::string(80, ' '));
  rows[0] = repeat("▀", 80);
  rows[1] = pad("     Thank you for Using Tarvolanth");
  // 18 + 1 + 41 + 1 + 19 = 80 columns.
  rows[3] = std::string(18, ' ') + "┌" + repeat("─", 41) + "┐" + std::string(19, ' ');
  rows[4] = std::string(18, ' ') + "│ " + "  The Gorthalene Antivirus Protection" +
            std::string(3, ' ') + "│" + std::string(19, ' ');
  rows[5] = std::string(18, ' ') + "└" + repeat("─", 41) + "┘" + std::string(19, ' ');
  rows[9] = repeat("▄", 80);
  // For the 73-character line, start = 40 - 36 - 1 = 3, leaving 80 - 3 - 73 = 4 trailing spaces.
  const std::size_t start = 40 - agents.size() / 2 - 1;
  rows[11] = std::string(start, ' ') + agents + std::string(80 - start - agents.size(), ' ');
  rows[12] = repeat("▀", 80);
  return rows;
}

TEST(Quit, AcceptedShowsTheFarewellScreenAndEndsWithCodeZero) {
  // Lower-case y, upper-case Y and Enter each confirm.
  for (auto yes : {keyFor('y'), keyFor('Y'), keys::kEnter}) {
    SCOPED_TRACE(yes);
    TestMachine tm;
    tm.args = {"/0"};
    tm.key(keys::kEsc).key(yes);
    auto r = tm.runShell();
    ASSERT_TRUE(r.halted);
    EXPECT_EQ(r.exitCode, 0);
    const auto expected = farewellScreen();
    // Streaming row names the failing row.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(tm.rowText(row), expected[row - 1]) << row;
    EXPECT_EQ(tm.attrAt(6, 2), 0x1F);   // white on blue
    EXPECT_EQ(tm.attrAt(25, 5), 0x4E);  // yellow on red
    EXPECT_EQ(tm.attrAt(19, 4), 0x4C);  // frame light red on red
    EXPECT_EQ(tm.attrAt(40, 12), 0x1F);
    EXPECT_EQ(tm.attrAt(1, 10), 0x09);    // light blue on black
    EXPECT_EQ(tm.attrAt(1, 13), 0x01);    // blue on black
    EXPECT_EQ(tm.attrAt(64, 6) >> 4, 0);  // the banner's shadow
    // Custom glyphs are unloaded on exit.
    EXPECT_FALSE(tm.pc().video.customGlyphsLoaded);
    // The cursor row ends at 14, below the last row of the farewell screen, which is row 13.
    EXPECT_EQ(tm.pc().kit.whereY(), 14);
  }
}

// After Alt+Q, a left click at any cell confirms.
TEST(Quit, LeftClickAnywhereConfirms) {
  TestMachine tm;
  tm.args = {"/0"};
  tm.key(keys::kAltQ).click(5, 5);
  auto r = tm.runShell();
  ASSERT_TRUE(r.halted);
  EXPECT_EQ(r.exitCode, 0);
}

TEST(Quit, AfterAVirusAlarmTheExitCodeIsOne) {
  TestMachine tm;
  Shell& sh = bringUpShell(tm);
  // Set directly, with confirmQuit called without the main loop.
  sh.st.virusAlarm = true;
  tm.keys("y");
  auto r = tm.run([](Shell& s) { confirmQuit(s); });
  ASSERT_TRUE(r.halted);
  // A virus alarm turns the exit code to 1; the farewell screen is still drawn.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(tm.textAt(6, 2, 30), "Thank you for Using Tarvolanth");
}

}  // namespace
}  // namespace qz::test
