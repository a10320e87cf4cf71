/*
 * Console helpers for tools: output goes straight to the host's writeStdout, keys come from the
 * machine's key word reader, and readLine, askYes and stopRequested build small input protocols on
 * top of these.
 */
#include "tools/common/console_io.hpp"

namespace qz::tools {

void print(platform::Machine& pc, std::string_view text) {
  pc.host.writeStdout(std::string(text));
}

void printLine(platform::Machine& pc, std::string_view text) {
  std::string line(text);
  line += "\r\n";
  pc.host.writeStdout(line);
}

std::uint16_t readKey(platform::Machine& pc) {
  return pc.readKeyWord();
}

std::optional<std::string> readLine(platform::Machine& pc, std::size_t maxLength) {
  std::string line;
  for (;;) {
    const std::uint16_t key = readKey(pc);
    const auto ch = static_cast<std::uint8_t>(key & 0xFF);
    // Esc is recognised by its full key word 0x011B and cancels the whole line.
    if (key == 0x011B) {
      printLine(pc);
      return std::nullopt;
    }
    if (ch == '\r') {
      printLine(pc);
      return line;
    }
    if (ch == '\b') {
      if (!line.empty()) {
        line.pop_back();
        // Backspace, space, backspace erases the echoed character on screen.
        print(pc, "\b \b");
      }
      continue;
    }
    // Control characters and DEL are ignored, and characters past maxLength are dropped without
    // echo.
    if (ch >= 0x20 && ch != 0x7F && line.size() < maxLength) {
      line.push_back(static_cast<char>(ch));
      print(pc, std::string_view(line).substr(line.size() - 1));
    }
  }
}

bool stopRequested(platform::Machine& pc) {
  while (pc.keyPressed()) {
    const std::uint16_t key = pc.keyboard.pop();
    // Stops on Esc, on any key whose character is 3 (Ctrl+C), or on key word 0, which is taken as
    // Ctrl+Break.
    if (key == 0x011B || (key & 0xFF) == 0x03 || key == 0x0000) return true;
  }
  return false;
}

bool askYes(platform::Machine& pc, std::string_view question) {
  print(pc, std::string(question) + " (Y/N)? ");
  for (;;) {
    const std::uint16_t key = readKey(pc);
    const char ch = static_cast<char>(key & 0xFF);
    if (ch == 'y' || ch == 'Y') {
      printLine(pc, "Y");
      return true;
    }
    // Other keys are ignored until Y, N or Esc arrives.
    if (ch == 'n' || ch == 'N' || key == 0x011B) {
      printLine(pc, "N");
      return false;
    }
  }
}

}  // namespace qz::tools
