/*
 * Probe runs that print the prompt line, selected item and drive letter, and at some points the
 * whole screen, while a scripted story runs, asserting only that the script was used up. One
 * starts with 639 KB of base memory and answers Y; the other starts with /V and goes through an
 * Alt+O backup to Esc.
 */
#include "flow_fixture.hpp"
namespace qz::test {
namespace {
// Writes one tagged line of state, and the full screen text when screen is true.
void dump(TestMachine& tm, const char* tag, bool screen = false) {
  printf("%s [%s] depth=%d item=%d drive=%c\n", tag, promptLine(tm).c_str(), tm.shell().st.windowDepth, tm.shell().st.selectedItem, tm.shell().st.driveLetter);
  if (screen) printf("%s\n", tm.screenText().c_str());
}
TEST(Probe, Memory639) {
  TestMachine tm;
  installDemoLikeTree(tm);
  tm.config.baseMemoryKb = 639;
  tm.perform([&tm] { dump(tm, "M1", true); });
  tm.keys("Y");
  tm.perform([&tm] { dump(tm, "M2", true); });
  auto r = tm.runShell();
  EXPECT_TRUE(r.scriptExhausted);
  // Prints whether C:\QZ\QZ.INI exists once the run ends.
  printf("ini exists %d\n", (int)tm.exists("C:\\QZ\\QZ.INI"));
}
TEST(Probe, ScannerAltOBackupEsc) {
  TestMachine tm;
  installDemoLikeTree(tm);
  std::filesystem::create_directories(tm.root() / "A");
  tm.args = {"/V"};
  tm.key(keys::kAltO).key(keys::kEnter).keys("B").key(keys::kEnter).key(keys::kEnter);
  tm.perform([&tm] { dump(tm, "S1"); });
  tm.key(keys::kEnter);
  tm.perform([&tm] { dump(tm, "S2"); });
  tm.key(keys::kEsc);
  tm.perform([&tm] { dump(tm, "S3", true); });
  auto r = tm.runShell();
  EXPECT_TRUE(r.scriptExhausted);
}
}
}
