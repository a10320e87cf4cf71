#pragma once
// The mechanics the integrity checker's and the scanner's submenus share: the box of seven
// entries, the highlight, the prompt line, the Go! button, the key and mouse handling, the
// drive change and the tool's argument text. Each submenu supplies its entries and its few
// differences.

#include <array>
#include <cstdint>
#include <string>

#include "core/shell.hpp"

namespace qz::submenu {

struct Entry {
  const char* label;  // 12 characters
  char hotkey;        // the character that runs the entry (L for Last report)
  int hotkeyColumn;
  const char* prompt;  // for Last report: the part before driveSpec; see lastReportPrompt
  const char* option;  // nullptr: the entry opens a dialog instead of running the tool
  bool confirm;
};

struct Spec {
  int boxLeft;  // interior column of the box; entries start there, rows 14 to 20
  ColourPair ScreenColours::*colours;  // integrityMenu or scanMenu
  std::array<Entry, 7> entries;
  const char* reportName;  // named in the Last report prompt
  const char* program;     // the tool run by entries with an option
  MenuItem item;           // the main menu item the submenu belongs to
  bool scanner;            // the scanner's key table differences
};

std::string lastReportPrompt(const Shell& sh, const Spec& spec);
void drawEntries(Shell& sh, const Spec& spec, int current);
void run(Shell& sh, const Spec& spec);

}  // namespace qz::submenu
