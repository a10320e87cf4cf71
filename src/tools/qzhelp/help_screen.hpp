#pragma once
// The help page on the 80 x 25 text screen: a double frame with the title on its top edge,
// 22 lines of text, the position on the bottom edge and the keys on the last row. The page
// is drawn into video memory and sent to the console as ANSI sequences (cursor position
// and colours), so that it shows in a terminal and in the shell's child console alike.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.hpp"
#include "tools/qzhelp/help_page.hpp"

namespace qz::tools::qzhelp {

inline constexpr int kTextTop = 2;     // first text row
inline constexpr int kTextRows = 22;   // rows 2 to 23
inline constexpr int kTextLeft = 3;    // first text column
inline constexpr int kTextWidth = 76;  // columns 3 to 78

struct HelpColours {
  std::uint8_t frame, text, title, link, selected, keys, keyNames;
};
HelpColours helpColours(const platform::VideoMemory& video);

// Draws the whole page. escLeaves: the key row says that Esc leaves (else: the index).
void drawHelpPage(platform::Machine& pc, std::string_view title, const PageView& view,
                  bool escLeaves);

// Sends video memory to the console. The first call also hides the cursor and turns
// automatic wrapping off; leave() clears the screen and puts both back.
class ConsolePresenter {
 public:
  void present(platform::Machine& pc);
  void leave(platform::Machine& pc);

 private:
  bool started_ = false;
};

// The ANSI text of the screen's 25 rows (colours and characters), for the presenter.
std::string screenAsAnsi(const platform::VideoMemory& video);

}  // namespace qz::tools::qzhelp
