#pragma once
// The keys that the main menu and every dialog answer alike: F1 and the centre button ask
// for help, Alt+S toggles the sounds, Alt+L does nothing, Alt+Q, Alt+X and F10 ask to quit,
// and the left button acts on the help line and then on the menu bar. A dialog looks up its
// own rows first and then these; the ones it does not take it names with without(), so that
// every difference between the screens is written where the screen's keys are.

#include <array>
#include <cstdint>

#include "core/shell.hpp"
#include "ui/input.hpp"

namespace qz {

enum class CommonKey : std::uint8_t { Help, Sound, Ignored, Quit, Click };

struct CommonKeyRow {
  KeyWord word;
  CommonKey meaning;
};

inline constexpr std::array<CommonKeyRow, 8> kCommonKeyTable{{
    {keys::kF1, CommonKey::Help},
    {keys::kCentreButton, CommonKey::Help},
    {keys::kAltS, CommonKey::Sound},
    {keys::kAltL, CommonKey::Ignored},
    {keys::kAltQ, CommonKey::Quit},
    {keys::kAltX, CommonKey::Quit},
    {keys::kF10, CommonKey::Quit},
    {keys::kLeftButton, CommonKey::Click},
}};

// The rows of kCommonKeyTable that one screen takes, and whether its left click also goes to
// the menu bar (row 2: that item becomes the selected one, every window closes).
class CommonKeys {
 public:
  static constexpr CommonKeys all() { return CommonKeys(kAllRows, true); }
  static constexpr CommonKeys none() { return CommonKeys(0, false); }

  constexpr CommonKeys without(KeyWord word) const {
    return CommonKeys(rows_ & ~rowBits(word), menuBarClick_);
  }
  constexpr CommonKeys with(KeyWord word) const {
    return CommonKeys(rows_ | rowBits(word), menuBarClick_);
  }
  constexpr CommonKeys withoutMenuBarClick() const { return CommonKeys(rows_, false); }

  constexpr bool takes(KeyWord word) const { return (rows_ & rowBits(word)) != 0; }
  constexpr bool takesMenuBarClick() const { return menuBarClick_; }

 private:
  static constexpr std::uint16_t kAllRows = (1u << kCommonKeyTable.size()) - 1;

  constexpr CommonKeys(std::uint16_t rows, bool menuBarClick)
      : rows_(rows), menuBarClick_(menuBarClick) {}

  static constexpr std::uint16_t rowBits(KeyWord word) {
    std::uint16_t bits = 0;
    for (std::size_t i = 0; i < kCommonKeyTable.size(); ++i) {
      if (kCommonKeyTable[i].word == word) bits |= static_cast<std::uint16_t>(1u << i);
    }
    return bits;
  }

  std::uint16_t rows_;
  bool menuBarClick_;
};

// What a common key did, for the screen to go on from.
enum class CommonOutcome {
  NotCommon,     // not one of the screen's common keys: nothing done
  Done,          // help, sounds or the ignored key
  QuitDeclined,  // the quit question was answered no (yes ends the program)
  MenuBar,       // a click on the menu bar changed the item and closed every window
  OtherClick,    // a left click that the help line and the menu bar did not take
};

// Acts on lastKey when it is one of the taken common keys.
CommonOutcome actOnCommonKey(Shell& sh, const CommonKeys& taken);

}  // namespace qz
