#pragma once
// The shell's one state record: every field lives for the whole run.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/short_string.hpp"

namespace qz {

using KeyWord = std::uint16_t;

// The main menu's items, numbered as the menu bar shows them from the left; None selects
// nothing (the menu bar is then not drawn).
enum class MenuItem : std::int16_t {
  None = 0,
  IntegrityTest = 1,
  FileComparer = 2,
  BootRecovery = 3,
  VirusScanner = 4,
};
inline constexpr MenuItem kFirstMenuItem = MenuItem::IntegrityTest;
inline constexpr MenuItem kLastMenuItem = MenuItem::VirusScanner;

inline constexpr int itemNumber(MenuItem item) {
  return static_cast<int>(item);
}
inline constexpr MenuItem menuItemNumbered(int number) {
  return static_cast<MenuItem>(number);
}
// Whether the item is one of the four on the menu bar.
inline constexpr bool isMenuBarItem(MenuItem item) {
  return item >= kFirstMenuItem && item <= kLastMenuItem;
}

// What the main loop does first when it starts, passed on to the flow it starts.
enum class StartAction : std::uint8_t {
  Wait = 0,  // wait for the user
  // Start the selected item's flow, whose drive bar and browser wait for the user.
  IntegrityTest = 1,
  FileComparer = 2,
  VirusScanner = 4,
  // Start the selected item's flow at once; its drive bar and browser accept the drive and
  // directory already chosen without waiting for a key.
  AcceptAtOnce = 7,
};

// The colour pair of every screen element, derived from the colour roles at start-up.
struct ColourPair {
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
};

struct ScreenColours {
  ColourPair treeText, browserWindow, titleBar, menuBar, splash, panelText, panelFrame, helpLine,
      treeCursor, scanMenu, integrityMenu, menuSelected, promptLine, driveBar, driveCursor,
      splashEmblem, desktop, question, submenuCursor;
  std::uint8_t menuSelectedText = 0;
  std::uint8_t shadow = 0;
};

// One record of the directory list.
struct DirEntry {
  ShortString<40> prefix;
  ShortString<70> path;
};

inline constexpr int kMaxDirEntries = 500;

struct ShellState {
  // Start-up and exit
  ShortString<255> startDir;
  ShortString<67> programDir;
  bool virusAlarm = false;
  bool soundOn = true;

  // Main menu
  MenuItem selectedItem = MenuItem::IntegrityTest;
  StartAction startAction = StartAction::AcceptAtOnce;
  KeyWord lastKey = 0;
  char lastKeyChar = 0;
  std::array<ShortString<20>, 4> itemLabels;
  char desktopChar = static_cast<char>(0xB1);
  bool goLatch = false;
  ShortString<255> helpArgs;

  // Drive and directory selection
  char driveLetter = 'C';
  ShortString<3> driveSpec;
  char lastDriveLetter = 0;
  char selectionMode = 'T';
  ShortString<255> searchRoot;
  bool driveIsRemote = false;
  bool driveIsSubst = false;
  std::int16_t dirSelected = 1;
  std::int16_t dirTop = 1;
  std::int16_t dirBottom = 0;
  std::int16_t browserRight = 0;
  std::int16_t browserDrawnRight = 0;
  ShortString<255> toolStartPath;
  ShortString<3> subdirSwitch;
  std::array<std::unique_ptr<DirEntry>, kMaxDirEntries + 1> dirList;  // slot 0 unused
  std::int16_t dirCount = 0;
  std::uint8_t walkLevel = 1;
  std::uint8_t prevWalkLevel = 0;
  ShortString<255> lastSearchRoot;
  ShortString<255> walkDir;
  ShortString<40> treeIndent;
  std::int32_t targetFree = 0;
  std::int32_t targetFreeBefore = 0;

  // Backup
  bool copyStopped = false;
  ShortString<255> partitionRoot;
  ShortString<255> floppyPath;

  // Tool submenus
  ShortString<255> toolOption;
  bool glazeonMode = false;

  // Environment probes
  std::uint16_t dosVersion = 0;
  bool isAtClass = false;
  bool windowsEnhanced = false;
  std::uint8_t hardDiskCount = 1;
  std::array<bool, 2> controllerPathOk{true, true};
  std::array<bool, 2> noCmosType{false, false};
  std::array<bool, 2> sector2HoldsBootRecord{false, false};
  bool activePartitionFound = false;
  ShortString<79> homeDir;
  ShortString<79> iniPath;
  bool lastDiskOpOk = false;
  std::array<std::uint8_t, 528> sectorBuffer{};

  // Configuration files and caution panel
  std::uint8_t stealThresholdKb = 0;
  bool iniFileSeen = false;
  ShortString<12> sigFileName;
  std::array<ShortString<12>, 5> skipList;
  bool memVirusShown = false;

  // Self-check
  bool forceRestore = false;
  bool selfCheckPossible = false;

  // Shared
  std::uint8_t defaultFileMode = 2;
  ShortString<255> scratchText;
  ScreenColours elementColours;
  std::uint8_t normalFg = 7;
  std::uint8_t normalBg = 0;
  ShortString<80> blankLine{std::string(80, ' ')};
};

inline const char* const kDefaultSignatureName = "QZB.KWD";

}  // namespace qz
