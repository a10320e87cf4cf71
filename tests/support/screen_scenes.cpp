#include "support/screen_scenes.hpp"

#include <fstream>

#include "panel/memory_scan.hpp"

namespace qz::test {

namespace {

// BIOS key words of the keys the stories press.
constexpr KeyWord kEnter = 0x1C0D;
constexpr KeyWord kEsc = 0x011B;
constexpr KeyWord kDown = 0x5000;
constexpr KeyWord kRight = 0x4D00;

// A small hard disk: a few directories, the tools in C:\QZ, signature files in most
// directories and the integrity checker's last report in the root.
void installTree(TestMachine& tm) {
  tm.config.drives['C'].size = 40'000'000;  // free space shown independent of the host's disk
  tm.writeFile("C:\\AUTOEXEC.BAT",
               "@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\QZ\r\nC:\\QZ\\QZB.EXE C:\\ DAILY\r\n");
  tm.writeFile("C:\\CONFIG.SYS", "FILES=30\r\nBUFFERS=20\r\n");
  tm.writeFile("C:\\DOS\\README.TXT", "dos");
  tm.writeFile("C:\\GAMES\\CHESS\\CHESS.EXE", "chess");
  tm.writeFile("C:\\TOOLS\\UTIL\\DISK\\DISKLOG.TXT", "log");
  tm.writeFile("C:\\WORK\\BUDGET\\1994.CSV", "1,2,3");
  tm.writeFile("C:\\WORK\\LETTERS\\BANK.TXT", "dear sir");
  for (const char* tool : {"QZB.EXE", "QZSCAN.EXE", "QZX.EXE", "QZHELP.EXE", "QZHELP.H!"}) {
    tm.writeFile(std::string("C:\\QZ\\") + tool, tool);
  }
  for (const char* dir : {"", "\\DOS", "\\TOOLS", "\\TOOLS\\UTIL\\DISK", "\\WORK\\BUDGET"}) {
    tm.writeFile(std::string("C:") + dir + "\\QZB.KWD", "signatures");
  }
  tm.writeFile("C:\\QZB.RPT",
               "QZB integrity report for C:\\\r\n\r\n"
               "C:\\DOS          12 programs unchanged\r\n"
               "C:\\TOOLS         4 programs unchanged\r\n"
               "C:\\WORK\\BUDGET   1 program  CHANGED: REPORT.EXE\r\n\r\n"
               "1 changed program found.\r\n");
}

// The screen a tool leaves while it runs: it clears the screen and reports line by line.
void paintToolScreen(TestMachine& tm, const std::vector<std::string>& lines) {
  auto& video = tm.pc().video;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) video.put(col, row, ' ', 0x07);
  }
  for (std::size_t r = 0; r < lines.size(); ++r) {
    for (std::size_t i = 0; i < lines[r].size() && i < 80; ++i) {
      video.put(static_cast<int>(i) + 1, static_cast<int>(r) + 1,
                static_cast<std::uint8_t>(lines[r][i]), 0x07);
    }
  }
  video.cursorCol = 1;
  video.cursorRow = static_cast<int>(lines.size()) + 1;
}

// A resident virus in the first 192 KB of memory, as the panel's memory scan finds it (the
// scan keeps the first byte of each pattern masked).
void plantResident(TestMachine& tm, std::size_t at, const VirusPattern& pattern) {
  std::string image(192 * 1024, '\0');
  image[at] = static_cast<char>(pattern[0] ^ kPatternMask);
  for (std::size_t i = 1; i < 5; ++i) image[at + i] = static_cast<char>(pattern[i]);
  const auto path = tm.root() / "lowmem.bin";
  std::ofstream(path, std::ios::binary).write(image.data(), static_cast<long>(image.size()));
  tm.config.lowMemory = path;
}

std::function<void()> at(const CaptureScreen& capture, const char* moment) {
  return [capture, moment] { capture(moment); };
}

// Started without options: the opening animation, then the integrity checker's flow on
// drive C waits in its submenu over the tree; the last report, the signature file name.
void defaultStart(TestMachine& tm, const CaptureScreen& capture) {
  installTree(tm);
  tm.at(1000).perform(at(capture, "opening_screen")).untimed();
  tm.perform(at(capture, "integrity_submenu"));
  tm.keys("L").key(kEnter).perform(at(capture, "report_viewer"));
  tm.key(kEsc).keys("N").keys("MYSIGS").perform(at(capture, "name_dialog"));
  tm.key(kEnter).perform(at(capture, "name_accepted"));
  tm.runShell();
}

// Started at the main menu: the drive bar, the tree, the off-line backup dialog, then the
// way out through the confirmation to the farewell.
void mainMenu(TestMachine& tm, const CaptureScreen& capture) {
  installTree(tm);
  tm.args = {"/0"};
  tm.perform(at(capture, "main_screen"));
  tm.key(kEnter).perform(at(capture, "drive_bar"));
  tm.key(kEnter).perform(at(capture, "browser"));
  tm.key(kDown).key(kDown).perform(at(capture, "browser_moved"));
  tm.key(kEsc).key(altKey('o')).perform(at(capture, "backup_dialog"));
  tm.key(kEnter).perform(at(capture, "backup_actions"));
  tm.key(kEnter).perform(at(capture, "backup_target"));
  tm.key(kEsc).key(kEsc).key(kEsc).perform(at(capture, "main_screen_again"));
  tm.key(kEsc).perform(at(capture, "quit_confirmation"));
  tm.keys("Y");
  tm.runShell();
  capture("farewell");
}

// The scanner's flow: its submenu over the tree, a method's confirmation, the scanner
// running in the child console and the shell's prompt over the screen it leaves.
void scanner(TestMachine& tm, const CaptureScreen& capture) {
  installTree(tm);
  tm.args = {"/V"};
  tm.onChild = [&tm, capture](const platform::ChildRequest&) {
    paintToolScreen(tm, {"QZSCAN - virus scanner", "", "Scanning C:\\DOS", "  README.TXT   clean",
                         "", "1 file scanned, no virus found."});
    capture("tool_running");
    return platform::ChildResult{};
  };
  tm.perform(at(capture, "scanner_submenu"));
  tm.keys("2").perform(at(capture, "scanner_confirmation"));
  tm.keys("Y").perform(at(capture, "tool_finished"));
  tm.keys(" ");
  tm.runShell();
}

// The caution panel with each of its warnings.
void lowMemory(TestMachine& tm, const CaptureScreen& capture) {
  installTree(tm);
  tm.args = {"/0"};
  tm.config.baseMemoryKb = 600;
  tm.perform(at(capture, "caution_threshold_question"));
  tm.keys("N").perform(at(capture, "caution_low_memory"));
  tm.runShell();
}

void dir2Resident(TestMachine& tm, const CaptureScreen& capture) {
  installTree(tm);
  tm.args = {"/0"};
  tm.config.dosMajor = 4;
  tm.config.dosMinor = 1;
  plantResident(tm, 0x1F000, kDir2Pattern);
  tm.perform(at(capture, "caution_dir2"));
  tm.runShell();
}

void virus1963Resident(TestMachine& tm, const CaptureScreen& capture) {
  installTree(tm);
  tm.args = {"/0"};
  plantResident(tm, 0x2FFF7, kVirus1963Pattern);
  tm.perform(at(capture, "caution_1963"));
  tm.runShell();
}

void windowsEnhanced(TestMachine& tm, const CaptureScreen& capture) {
  installTree(tm);
  tm.args = {"/0"};
  tm.config.windowsEnhanced = true;
  tm.perform(at(capture, "caution_windows"));
  tm.runShell();
}

void monochrome(TestMachine& tm, const CaptureScreen& capture) {
  installTree(tm);
  tm.config.video = platform::Adapter::Mda;
  tm.perform(at(capture, "mono_integrity_submenu"));
  tm.key(kEsc).key(kEsc).key(kRight).perform(at(capture, "mono_main_menu"));
  tm.runShell();
}

}  // namespace

const std::vector<ScreenStory>& screenStories() {
  static const std::vector<ScreenStory> stories = {
      {"default_start",
       {"opening_screen", "integrity_submenu", "report_viewer", "name_dialog", "name_accepted"},
       defaultStart},
      {"main_menu",
       {"main_screen", "drive_bar", "browser", "browser_moved", "backup_dialog", "backup_actions",
        "backup_target", "main_screen_again", "quit_confirmation", "farewell"},
       mainMenu},
      {"scanner",
       {"scanner_submenu", "scanner_confirmation", "tool_running", "tool_finished"},
       scanner},
      {"low_memory", {"caution_threshold_question", "caution_low_memory"}, lowMemory},
      {"dir2_resident", {"caution_dir2"}, dir2Resident},
      {"virus_1963_resident", {"caution_1963"}, virus1963Resident},
      {"windows_enhanced", {"caution_windows"}, windowsEnhanced},
      {"monochrome", {"mono_integrity_submenu", "mono_main_menu"}, monochrome},
  };
  return stories;
}

}  // namespace qz::test
