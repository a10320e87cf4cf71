// The terminal's capabilities from terminfo, and the colour depth with the names as the
// fallback for terminals terminfo does not know.

#include "host/terminal_caps.hpp"

#include <gtest/gtest.h>

namespace qz::host {
namespace {

TEST(TerminalCaps, FromTheTerminfoEntry) {
  struct Case {
    const char* term;
    bool known;
    bool cursor;
    ColourDepth depth;  // with COLORTERM unset
  } cases[] = {
      {"dumb", true, false, ColourDepth::Eight},
      {"xterm-256color", true, true, ColourDepth::Sixteen},
      {"xterm", true, true, ColourDepth::Eight},  // colors#8
      {"vt100", true, true, ColourDepth::Eight},  // no colours at all
      {"linux", true, true, ColourDepth::Eight},
      {"screen-256color", true, true, ColourDepth::Sixteen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalCaps caps = terminalCapsFor(c.term);
    EXPECT_EQ(caps.known, c.known);
    EXPECT_EQ(caps.cursorAddressing, c.cursor);
    EXPECT_EQ(colourDepthOf(caps, c.term, nullptr), c.depth);
    EXPECT_EQ(colourDepthOf(caps, c.term, "truecolor"), ColourDepth::Sixteen);
  }
}

TEST(TerminalCaps, WithoutAnEntryTheNameDecides) {
  for (const char* term : {"no-such-terminal-qz", "", static_cast<const char*>(nullptr)}) {
    const TerminalCaps caps = terminalCapsFor(term);
    EXPECT_FALSE(caps.known);
    EXPECT_TRUE(caps.cursorAddressing) << "an unknown terminal is given the benefit of the doubt";
  }
  EXPECT_EQ(colourDepthOf(terminalCapsFor("foo-8color"), "foo-8color", nullptr),
            ColourDepth::Eight);
  EXPECT_EQ(colourDepthOf(terminalCapsFor("foo-qz"), "foo-qz", nullptr), ColourDepth::Sixteen);
}

}  // namespace
}  // namespace qz::host
