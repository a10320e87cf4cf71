// The rename window of the self-check (the program file stands under its name without the
// extension letters while it is read or repaired): another instance inside its window is
// waited for instead of being taken for a virus, and a run that ends inside its own window
// puts the file back under its name.

#include <gtest/gtest.h>

#include "selfcheck/program_file.hpp"
#include "selfcheck/program_files.hpp"
#include "selfcheck/self_check.hpp"
#include "startup/startup.hpp"
#include "ui/input.hpp"

namespace qz::test {
namespace {

// The file stands under the short name, as inside another instance's window, and comes
// back after `backAfterMs` of virtual time (never when empty).
void underShortName(TestMachine& tm, std::optional<std::uint64_t> backAfterMs) {
  ASSERT_EQ(tm.pc().dos.rename("C:\\QZ\\QZ.EXE", "C:\\QZ\\QZ"), 0);
  if (backAfterMs) {
    tm.at(*backAfterMs).perform([&tm] { tm.pc().dos.rename("C:\\QZ\\QZ", "C:\\QZ\\QZ.EXE"); });
  }
}

TEST(SelfCheckRenameWindow, AnotherInstancesWindowIsWaitedForNotTakenForAVirus) {
  for (const std::uint64_t backAfter :
       {std::uint64_t{1}, std::uint64_t{250}, std::uint64_t{2900}}) {
    SCOPED_TRACE(backAfter);
    const ProgramFile p = mzProgram(1024);
    TestMachine tm;
    installProgram(tm, p, p.bytes);
    underShortName(tm, backAfter);

    const RunResult r = tm.run(startUpChecks);

    EXPECT_FALSE(r.halted);
    EXPECT_FALSE(r.scriptExhausted) << "a warning waited for a key";
    EXPECT_FALSE(tm.shell().st.virusAlarm);
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(tm.rowText(row), std::string(80, ' '));
    EXPECT_TRUE(tm.shell().st.selfCheckPossible) << "the check itself was skipped";
    EXPECT_GE(tm.elapsedMs(), backAfter);
    EXPECT_TRUE(tm.readFile("C:\\QZ\\QZ.EXE") == p.bytes);
    EXPECT_FALSE(tm.exists("C:\\QZ\\QZ"));
  }
}

// A file left under the short name for good: after the wait the check concludes as before.
TEST(SelfCheckRenameWindow, AFileThatStaysUnderTheShortNameIsReportedAfterTheWait) {
  const ProgramFile p = mzProgram(1024);
  TestMachine tm;
  installProgram(tm, p, p.bytes);
  underShortName(tm, std::nullopt);
  tm.key(keys::kEnter);

  const RunResult r = tm.run(startUpChecks);

  EXPECT_EQ(tm.rowText(1), centredRow("Warning! A virus manipulates this program!"));
  EXPECT_TRUE(r.halted);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_GE(tm.elapsedMs(), selfcheck::kRenameWaitMs);
}

// A halt while the file carries the short name: the shell's exit handler renames it back.
TEST(SelfCheckRenameWindow, TheExitHandlerPutsTheFileBack) {
  const ProgramFile p = mzProgram(1024);
  TestMachine tm;
  installProgram(tm, p, p.bytes);

  const RunResult r = tm.run([](Shell& sh) {
    sh.pc.runtime.installExitHandler([&sh] { shellExitHandler(sh); });
    sh.self.basePath = "C:\\QZ\\QZ.";
    sh.self.fileName = "C:\\QZ\\QZ.EXE";
    selfcheck::renameToBase(sh);
    ASSERT_EQ(sh.self.fileName, "C:\\QZ\\QZ.");
    sh.pc.runtime.halt(0);
  });

  EXPECT_TRUE(r.halted);
  EXPECT_TRUE(tm.readFile("C:\\QZ\\QZ.EXE") == p.bytes);
  EXPECT_FALSE(tm.exists("C:\\QZ\\QZ"));
}

}  // namespace
}  // namespace qz::test
