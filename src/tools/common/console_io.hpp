#pragma once
// Console text for the suite's tools: CP437 text to DOS standard output, keys and lines
// from the keyboard. Works the same on a real console and on the test machine.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.hpp"

namespace qz::tools {

// Writes CP437 text as it stands.
void print(platform::Machine& pc, std::string_view text);
// Writes CP437 text followed by CR LF.
void printLine(platform::Machine& pc, std::string_view text = {});
// Waits for one key and returns its key word (scan code high, character low).
std::uint16_t readKey(platform::Machine& pc);
// Reads a line with echo: printable characters up to maxLength, Backspace deletes, Enter
// ends it; Esc gives nothing.
std::optional<std::string> readLine(platform::Machine& pc, std::size_t maxLength = 127);
// Whether the user pressed Esc or Ctrl+C (or Ctrl+Break) to stop a long run; other keys
// waiting are taken and ignored. Does not wait.
bool stopRequested(platform::Machine& pc);
// Asks a question ending in " (Y/N)? " and waits for Y or N; Esc counts as No.
bool askYes(platform::Machine& pc, std::string_view question);

}  // namespace qz::tools
