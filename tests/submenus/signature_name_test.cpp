// The signatures file name dialog: what a typed line becomes, what is refused, and when
// QZB.INI is written.

#include <gtest/gtest.h>

#include "submenus/signature_name.hpp"
#include "submenus/submenu_fixture.hpp"
#include "ui/input.hpp"

namespace qz {
namespace {

// One dialog run: QZB.INI before it, the typed lines, the name expected in sigFileName and in the
// panel, QZB.INI after it, and whether row 24 shows the refusal message.
struct NameCase {
  const char* name;
  const char* oldIni;              // nullptr: no QZB.INI
  std::vector<std::string> lines;  // typed lines, each ended by Enter
  // The name upper-cased and cut to twelve characters, as sigFileName and the panel hold it.
  const char* accepted;
  const char* iniAfter;  // nullptr: no QZB.INI afterwards
  bool refusedWithMessage;
};

class NameDialog : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameDialog, AcceptsRefusesAndWrites) {
  const auto& c = GetParam();
  test::TestMachine tm;
  if (c.oldIni) tm.writeFile("C:\\QZ\\QZB.INI", c.oldIni);
  test::bringUpShellState(tm);
  // All lines are queued before the run, so each refused line is followed at once by the next; the
  // last line must be accepted, or the run would wait for more keys.
  for (const auto& line : c.lines) tm.keys(line).key(keys::kEnter);
  auto r = tm.run([](Shell& sh) { nameSignatureFile(sh); });
  // False means the dialog returned before the queued keys ran out, so some line was accepted.
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_EQ(tm.shell().st.sigFileName.str(), c.accepted);
  // The panel field starts at column 45, row 13; only as many characters as the accepted name are
  // compared, so the padding after it goes unchecked.
  EXPECT_EQ(tm.textAt(45, 13, 12).substr(0, std::string(c.accepted).size()), c.accepted);
  if (c.iniAfter)
    EXPECT_EQ(tm.readFile("C:\\QZ\\QZB.INI"), c.iniAfter);
  else
    EXPECT_FALSE(tm.exists("C:\\QZ\\QZB.INI"));
  EXPECT_EQ(tm.rowText(24).find("Illegal name, select another name.") != std::string::npos,
            c.refusedWithMessage);
  EXPECT_EQ(tm.shell().tk.windowDepth, 0);
}

// An empty line gives QZB.KWD and drops any SIG= line but keeps the other lines and the 0x1A mark.
// A drive or directory part is refused without the message, while SIGS.EXE and X.EXEC are refused
// with it. Typing the stored name again leaves QZB.INI byte for byte, even without its 0x1A mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameDialog,
    ::testing::Values(
        NameCase{"enterKeepsDefaultWithoutWriting", nullptr, {""}, "QZB.KWD", nullptr, false},
        NameCase{"enterResetsToDefault",
                 "SKIP=GAMES\r\nSIG=OLD.KWD\r\n\x1A",
                 {""},
                 "QZB.KWD",
                 "SKIP=GAMES\r\n\x1A",
                 false},
        NameCase{"lowerCaseName",
                 nullptr,
                 {"mysigs.kwd"},
                 "MYSIGS.KWD",
                 "SIG=MYSIGS.KWD\r\n\x1A",
                 false},
        NameCase{"cutToTwelve",
                 nullptr,
                 {"ABCDEFGH.KWDX"},
                 "ABCDEFGH.KWD",
                 "SIG=ABCDEFGH.KWD\r\n\x1A",
                 false},
        NameCase{"driveAndDirectoryRefusedSilently",
                 nullptr,
                 {"A:SIGS", "\\SIGS.KWD", "S.KWD"},
                 "S.KWD",
                 "SIG=S.KWD\r\n\x1A",
                 false},
        NameCase{"programNamesRefused",
                 nullptr,
                 {"SIGS.EXE", "X.EXEC", "OK.KWD"},
                 "OK.KWD",
                 "SIG=OK.KWD\r\n\x1A",
                 true},
        NameCase{"unchangedNameLeavesIniAlone",
                 "SIG=SAME.KWD\r\n",
                 {"same.kwd"},
                 "SAME.KWD",
                 "SIG=SAME.KWD\r\n",
                 false}),
    [](const auto& p) { return std::string(p.param.name); });

// The accepted name matches a file already in C:\, whose contents must come through the dialog
// unchanged.
TEST(NameDialog, AnExistingFileOfThatNameInTheRootIsLeftAlone) {
  test::TestMachine tm;
  tm.writeFile("C:\\KEEP.KWD", "precious");
  test::bringUpShellState(tm);
  tm.keys("keep.kwd").key(keys::kEnter);
  tm.run([](Shell& sh) { nameSignatureFile(sh); });
  EXPECT_EQ(tm.shell().st.sigFileName.str(), "KEEP.KWD");
  EXPECT_EQ(tm.readFile("C:\\KEEP.KWD"), "precious");
}

// The panel keeps showing a refused name while the field waits for the next one, also
// through a silent refusal.
TEST(NameDialog, ARefusedNameStaysInThePanelUntilOneIsAccepted) {
  test::TestMachine tm;
  test::bringUpShellState(tm);
  tm.keys("sigs.exe").key(keys::kEnter).keys("a:x").key(keys::kEnter);
  auto r = tm.run([](Shell& sh) { nameSignatureFile(sh); });
  EXPECT_TRUE(r.scriptExhausted);  // waiting in the empty field
  // Twenty cells from column 45 still show the refused name padded with spaces; the later silent
  // refusal of a:x does not replace it.
  EXPECT_EQ(tm.textAt(45, 13, 20), "SIGS.EXE            ");
  EXPECT_EQ(tm.textAt(2, 24, 34), "Illegal name, select another name.");
  EXPECT_EQ(tm.textAt(45, 15, 13), std::string(13, ' '));
  EXPECT_EQ(tm.shell().tk.windowDepth, 1);
  EXPECT_FALSE(tm.exists("C:\\QZ\\QZB.INI"));
}

TEST(NameDialog, ProbeFileIsRemovedAgain) {
  test::TestMachine tm;
  test::bringUpShellState(tm);
  tm.keys("fresh.kwd").key(keys::kEnter);
  tm.run([](Shell& sh) { nameSignatureFile(sh); });
  EXPECT_FALSE(tm.exists("C:\\FRESH.KWD"));
}

}  // namespace
}  // namespace qz
