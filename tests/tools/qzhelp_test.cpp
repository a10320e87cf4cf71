// The help reader: its file format and the faults that make a file unusable, the command
// line the shell builds, topics of several files, the page layout and paging, the pager
// driven by keys, and the help files the suite ships.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "support/host_file.hpp"
#include "support/test_machine.hpp"
#include "tools/qzhelp/help_file.hpp"
#include "tools/qzhelp/help_library.hpp"
#include "tools/qzhelp/help_page.hpp"
#include "tools/qzhelp/help_screen.hpp"
#include "tools/qzhelp/qzhelp.hpp"
#include "ui/input.hpp"

namespace qz::tools::qzhelp {
namespace {

using test::TestMachine;

// Reduces parsed lines to their text so a test can list expected strings and check links apart.
std::vector<std::string> texts(const std::vector<HelpLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

TEST(QzhelpFormat, ReadsTopicsTitlesLinksAndEscapes) {
  const std::string text =
      "; a comment before the marker\r\n"
      "\r\n"
      ".QZHELP 1\r\n"
      ".topic QZB qzb.exe\r\n"
      ".title The checker\r\n"
      "\r\n"
      "First line, see {QZX} and {the scanner|QZSCAN}.\r\n"
      "; a comment inside\r\n"
      "\\.dot, {{braces} and\ttab\r\n"
      "\\\\back\r\n"
      "\r\n"
      ".topic QZX\r\n"
      "Only text.\r\n"
      ".end\r\n"
      "\r\n"
      "\x1A garbage after the end of the text";
  // Lines before the .QZHELP marker are ignored, lines starting with ; are comments, and the tail
  // after .end that begins with byte 0x1A is ignored.
  const HelpParseResult r = parseHelpText(text);
  ASSERT_TRUE(r.ok) << r.errorLine << ": " << r.error;
  ASSERT_EQ(r.topics.size(), 2u);
  const HelpTopic& t = r.topics[0];
  EXPECT_EQ(t.names, (std::vector<std::string>{"QZB", "qzb.exe"}));
  EXPECT_EQ(t.title, "The checker");
  EXPECT_EQ(texts(t.lines), (std::vector<std::string>{"First line, see QZX and the scanner.",
                                                      ".dot, {braces} and      tab", "\\back"}));
  // Link positions count the shown text: "First line, see " has 16 characters, so QZX starts at 16
  // with length 3, and "the scanner" follows " and " at 24 with length 11.
  EXPECT_EQ(t.lines[0].links, (std::vector<HelpLink>{{16, 3, "QZX"}, {24, 11, "QZSCAN"}}));
  EXPECT_EQ(r.topics[1].title, "QZX");  // no title: the name
  EXPECT_EQ(texts(r.topics[1].lines), std::vector<std::string>{"Only text."});
}

TEST(QzhelpFormat, ADamagedFileIsRefusedWithItsLine) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t line;
    const char* error;
  } cases[] = {
      {"no marker", "Just some text\n.end\n", 1, "not a help file"},
      {"other version", ".QZHELP 2\n.topic A\n.end\n", 1, "another version"},
      {"empty", "", 0, "empty"},
      {"unknown command", ".QZHELP 1\n.topic A\n.bold on\n.end\n", 3, "unknown command .bold"},
      {"text before a topic", ".QZHELP 1\nstray\n.topic A\n.end\n", 2, "before the first"},
      {"topic without name", ".QZHELP 1\n.topic\n.end\n", 2, "without a name"},
      {"name given twice", ".QZHELP 1\n.topic A B\n.topic b\n.end\n", 3, "already named in line 2"},
      {"late title", ".QZHELP 1\n.topic A\ntext\n.title T\n.end\n", 4, ".title not right"},
      {"open link", ".QZHELP 1\n.topic A\nsee {B\n.end\n", 3, "not closed"},
      {"empty link", ".QZHELP 1\n.topic A\nsee {text|}\n.end\n", 3, "without a topic"},
      {"cut off", ".QZHELP 1\n.topic A\ntext\n", 3, "without .end"},
      {"text after end", ".QZHELP 1\n.topic A\n.end\nmore\n", 4, "after .end"},
      {"binary", ".QZHELP 1\n.topic A\nab\x01\x02\n.end\n", 3, "control characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HelpParseResult r = parseHelpText(c.text);
    EXPECT_FALSE(r.ok);
    // Topics read before the fault are dropped too, so a damaged file yields none.
    EXPECT_TRUE(r.topics.empty());
    EXPECT_EQ(r.errorLine, c.line);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

// The topic runs up to the first / or blank, with outer blanks dropped; /Q and /P set flags in
// either case, each /M= adds one file, empty /M= parts are skipped and a file named twice stays
// twice.
TEST(QzhelpArgs, ReadsTheCommandLineTheShellBuilds) {
  struct Case {
    const char* tail;
    const char* topic;
    bool quit, page;
    std::vector<std::string> files;
  } cases[] = {
      {"QZB/Q/P /M=C:\\QZ\\QZHELP.H!/M=C:\\QZ\\GRPHELP.H!",
       "QZB",
       true,
       true,
       {"C:\\QZ\\QZHELP.H!", "C:\\QZ\\GRPHELP.H!"}},
      {"off-line/Q/P /M=C:\\QZ\\QZHELP.H!", "off-line", true, true, {"C:\\QZ\\QZHELP.H!"}},
      // Only GRPHELP.H! present: every call adds one more "/M=" part, the first empty.
      {"DIR-2/Q/P /M=/M=C:\\QZ\\GRPHELP.H!/M=C:\\QZ\\GRPHELP.H!",
       "DIR-2",
       true,
       true,
       {"C:\\QZ\\GRPHELP.H!", "C:\\QZ\\GRPHELP.H!"}},
      {"  Inverse  /p", "Inverse", false, true, {}},
      {"QZX", "QZX", false, false, {}},
      {"", "", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const HelpArgs a = parseHelpArgs(c.tail);
    EXPECT_EQ(a.topic, c.topic);
    EXPECT_EQ(a.quitOnEsc, c.quit);
    EXPECT_EQ(a.page, c.page);
    EXPECT_EQ(a.files, c.files);
    EXPECT_TRUE(a.unknown.empty());
  }
  // An unknown switch is kept as written while the rest of the line is still read.
  EXPECT_EQ(parseHelpArgs("A/X/P").unknown, std::vector<std::string>{"/X"});
}

// ONE.H! and TWO.H! both define QZX in different case, and BAD.H! has a link that is never closed.
class QzhelpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    tm.makeDir("C:\\QZ");
    tm.writeFile("C:\\QZ\\ONE.H!",
                 ".QZHELP 1\n.topic QZB\n.title Checker\nSee {QZX} or {NET}.\n"
                 ".topic QZX\nComparer.\n.end\n");
    tm.writeFile("C:\\QZ\\TWO.H!",
                 ".QZHELP 1\n.topic NET LAN\n.title Network\nNet text.\n"
                 ".topic qzx\nA second QZX.\n.end\n");
    tm.writeFile("C:\\QZ\\BAD.H!", ".QZHELP 1\n.topic BROKEN\nsee {X\n.end\n");
  }
  TestMachine tm;
};

TEST_F(QzhelpFiles, TopicsOfSeveralFilesAndWhatCouldNotBeUsed) {
  // ONE.H! is also asked for in lower case; it is loaded once and gives no problem line.
  const HelpLibrary lib = loadHelpFiles(
      tm.pc().dos,
      {"C:\\QZ\\ONE.H!", "C:\\QZ\\BAD.H!", "c:\\qz\\one.h!", "C:\\QZ\\TWO.H!", "C:\\QZ\\GONE.H!"});
  // BAD.H! is dropped whole, TWO.H!'s qzx loses to the QZX of the earlier ONE.H!, and the missing
  // GONE.H! only adds a problem.
  ASSERT_EQ(lib.topics.size(), 3u);  // QZB, QZX (of ONE.H!), NET
  ASSERT_NE(lib.find("qzb"), nullptr);
  EXPECT_EQ(lib.find("qzb")->title, "Checker");
  // Lookup ignores case and surrounding blanks.
  EXPECT_EQ(lib.find(" lan ")->title, "Network");
  EXPECT_EQ(lib.find("QZX")->file, "C:\\QZ\\ONE.H!");
  EXPECT_EQ(texts(lib.find("QZX")->lines), std::vector<std::string>{"Comparer."});
  EXPECT_EQ(lib.find("BROKEN"), nullptr);
  EXPECT_EQ(lib.find(""), nullptr);
  // Problems follow the order of the file list, each starting with the file as given.
  EXPECT_EQ(lib.problems,
            (std::vector<std::string>{
                "C:\\QZ\\BAD.H!: line 3: a link is not closed with }; the file is not used",
                "C:\\QZ\\TWO.H!: the topic qzx is also in an earlier help file, which is shown",
                "C:\\QZ\\GONE.H!: not found"}));

  // For an unknown name the index opens with a message, links to each topic in load order and ends
  // with the problems, indented by two blanks.
  const HelpTopic index = indexTopic(lib, "NOPE");
  EXPECT_EQ(index.lines[0].text, "There is no help on \"NOPE\".");
  std::vector<std::string> targets;
  for (const auto& l : index.lines) {
    for (const auto& k : l.links) targets.push_back(k.target);
  }
  EXPECT_EQ(targets, (std::vector<std::string>{"QZB", "QZX", "NET"}));
  EXPECT_EQ(index.lines.back().text, "  C:\\QZ\\GONE.H!: not found");
}

// At width 15, "  aaaa bbbb cc" would fit in 14 columns but would split the link "cc dd" at its
// inner blank, so the break comes before the link; the next line keeps the two-blank indent and
// the link moves from column 12 to 2.
TEST(QzhelpLayout, WrapsAtBlanksOutsideLinksAndKeepsTheIndent) {
  HelpLine line;
  line.text = "  aaaa bbbb cc dd eeee";
  line.links = {{12, 5, "X"}};  // "cc dd"
  const auto wrapped = wrapLines({line}, 15);
  EXPECT_EQ(texts(wrapped), (std::vector<std::string>{"  aaaa bbbb", "  cc dd eeee"}));
  EXPECT_TRUE(wrapped[0].links.empty());
  EXPECT_EQ(wrapped[1].links, (std::vector<HelpLink>{{2, 5, "X"}}));

  // A word wider than the line is cut hard at 10: the link at 4 of length 8 becomes 4 with length
  // 6 and 0 with length 2, and an empty line stays one empty line.
  HelpLine word;
  word.text = "abcdefghijklmnop";
  word.links = {{4, 8, "Y"}};  // a link cut with the word keeps its target in both parts
  const auto cut = wrapLines({word, HelpLine{}}, 10);
  EXPECT_EQ(texts(cut), (std::vector<std::string>{"abcdefghij", "klmnop", ""}));
  EXPECT_EQ(cut[0].links, (std::vector<HelpLink>{{4, 6, "Y"}}));
  EXPECT_EQ(cut[1].links, (std::vector<HelpLink>{{0, 2, "Y"}}));
}

// 50 lines with 22 in view, so the last top is 50 - 22 = 28.
TEST(QzhelpLayout, PagesOverlapByOneLineAndLinksComeIntoSight) {
  std::vector<HelpLine> lines(50);
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i].text = "line " + std::to_string(i + 1);
  lines[3].links = {{0, 4, "A"}};
  lines[40].links = {{0, 4, "B"}};
  PageView v(lines, 22);
  EXPECT_EQ(v.top(), 0u);
  ASSERT_NE(v.selected(), nullptr);
  EXPECT_EQ(v.selected()->target, "A");  // the first link in sight
  v.pageDown();
  // A page step is 21 lines so one line stays in sight; at top 21, B at index 40 is visible and A
  // at 3 is not.
  EXPECT_EQ(v.top(), 21u);
  EXPECT_EQ(v.selected()->target, "B");  // A went out of sight, B came in
  v.pageDown();
  // 21 + 21 = 42 would pass the end, so top stops at 28.
  EXPECT_EQ(v.top(), 28u);  // the last page
  v.pageUp();
  // 28 - 21 = 7, and indexes 7 to 28 hold neither link.
  EXPECT_EQ(v.top(), 7u);
  EXPECT_EQ(v.selected(), nullptr);  // neither link in sight
  v.nextLink();
  EXPECT_EQ(v.selected()->target, "A");
  // With nothing selected nextLink takes the first link and scrolls its line to the top.
  EXPECT_EQ(v.top(), 3u);  // scrolled so that it shows
  v.previousLink();
  EXPECT_EQ(v.selected()->target, "B");
  // From A, previousLink wraps to B and scrolls just enough: 40 - 22 + 1 = 19 puts it on the
  // bottom row.
  EXPECT_EQ(v.top(), 19u);
  v.home();
  EXPECT_EQ(v.top(), 0u);
  v.end();
  EXPECT_EQ(v.top(), 28u);
  v.lineDown();
  EXPECT_EQ(v.top(), 28u);

  PageView shortPage(std::vector<HelpLine>(5), 22);
  shortPage.pageDown();
  shortPage.end();
  // A text shorter than the page never scrolls.
  EXPECT_EQ(shortPage.top(), 0u);
}

// --- The pager on the screen ---------------------------------------------------------

class QzhelpPager : public ::testing::Test {
 protected:
  // Topic QZB has 61 lines, 60 numbered ones and the link line; QZX has one.
  void SetUp() override {
    tm.makeDir("C:\\QZ");
    std::string text = ".QZHELP 1\n.topic QZB\n.title The integrity checker\n";
    for (int i = 1; i <= 60; ++i) text += "Checker line " + std::to_string(i) + ".\n";
    text += "See also {the comparer|QZX}.\n.topic QZX\n.title The comparer\nCompares.\n.end\n";
    tm.writeFile("C:\\QZ\\QZHELP.H!", text);
  }
  int run(const std::string& tail) {
    int code = -1;
    tm.run([&](Shell&) { code = runQzhelp(tm.pc(), tail, "C:\\QZ\\QZHELP.EXE"); });
    return code;
  }
  TestMachine tm;
};

TEST_F(QzhelpPager, ShowsAFramedPageAndPagesFollowsAndGoesBack) {
  std::vector<std::string> seen;
  auto look = [&] { seen.push_back(tm.screenText()); };
  tm.perform(look);
  tm.key(keys::kPgDn).perform(look);
  tm.key(0x0F09).perform(look);        // Tab: to the link at the end
  tm.key(keys::kEnter).perform(look);  // follow it
  tm.key(0x0E08).perform(look);        // Backspace: back
  tm.key(keys::kEsc);
  // The looks and keys are queued first and played during run: the first page, PgDn, Tab, Enter,
  // Backspace, then Esc, which with /Q leaves.
  EXPECT_EQ(run("QZB/Q/P /M=C:\\QZ\\QZHELP.H!"), kExitShown);
  ASSERT_EQ(seen.size(), 5u);

  EXPECT_NE(seen[0].find("╔═"), std::string::npos);
  EXPECT_NE(seen[0].find(" The integrity checker "), std::string::npos);
  EXPECT_NE(seen[0].find("║ Checker line 1.  "), std::string::npos);
  EXPECT_NE(seen[0].find("Checker line 22."), std::string::npos);
  EXPECT_EQ(seen[0].find("Checker line 23."), std::string::npos);
  EXPECT_NE(seen[0].find(" Lines 1-22 of 61 "), std::string::npos);
  EXPECT_NE(seen[0].find("Esc Leave"), std::string::npos);

  EXPECT_NE(seen[1].find("║ Checker line 22."), std::string::npos);  // one line overlaps
  EXPECT_NE(seen[1].find(" Lines 22-43 of 61 "), std::string::npos);
  EXPECT_NE(seen[2].find("See also the comparer."), std::string::npos);
  EXPECT_NE(seen[2].find(" Lines 40-61 of 61 "), std::string::npos);
  EXPECT_NE(seen[3].find(" The comparer "), std::string::npos);
  EXPECT_NE(seen[3].find(" All 1 line "), std::string::npos);
  // Backspace returns to the earlier page at the same lines.
  EXPECT_EQ(seen[4], seen[2]);
  // The page went to the console as ANSI text, and the console was put back at the end.
  EXPECT_NE(tm.stdoutText.find("\x1b[1;1H"), std::string::npos);
  EXPECT_NE(tm.stdoutText.rfind("\x1b[?25h"), std::string::npos);
}

TEST_F(QzhelpPager, LinkColoursAndEscapeWithoutQ) {
  tm.key(keys::kEnd);
  tm.perform([&] {
    // The last page ends with "See also the comparer.", its link selected.
    bool found = false;
    // "See also " has 9 characters and "the comparer" 12, so columns 9 to 20 carry the selected
    // colour and column 21, the full stop, the text colour.
    for (int r = kTextTop; r < kTextTop + kTextRows; ++r) {
      const std::string text = tm.textAt(kTextLeft, r, 22);
      if (text != "See also the comparer.") continue;
      found = true;
      const HelpColours c = helpColours(tm.pc().video);
      EXPECT_EQ(tm.attrAt(kTextLeft, r), c.text);
      EXPECT_EQ(tm.attrAt(kTextLeft + 9, r), c.selected);
      EXPECT_EQ(tm.attrAt(kTextLeft + 20, r), c.selected);
      EXPECT_EQ(tm.attrAt(kTextLeft + 21, r), c.text);
    }
    EXPECT_TRUE(found);
  });
  // Without /Q the first Esc leads to the topic index and only the second leaves; scriptDone
  // confirms every queued step was used.
  tm.key(keys::kEsc);  // without /Q: to the index first
  tm.perform([&] {
    EXPECT_NE(tm.screenText().find(" Help topics "), std::string::npos);
    EXPECT_NE(tm.screenText().find("  The integrity checker"), std::string::npos);
  });
  tm.key(keys::kEsc);  // and from the index: leave
  EXPECT_EQ(run("QZB/P /M=C:\\QZ\\QZHELP.H!"), kExitShown);
  EXPECT_TRUE(tm.scriptDone());
}

TEST_F(QzhelpPager, UnknownTopicShowsTheIndexWhoseEntriesLeadOn) {
  tm.perform([&] {
    EXPECT_NE(tm.screenText().find("There is no help on \"NOWHERE\"."), std::string::npos);
  });
  // The status still says the topic was unknown even though a topic was then shown.
  tm.key(0x0F09).key(keys::kEnter);  // first entry is selected; Tab goes to the second
  tm.perform([&] { EXPECT_NE(tm.screenText().find(" The comparer "), std::string::npos); });
  tm.key(keys::kEsc);
  EXPECT_EQ(run("NOWHERE/Q/P /M=/M=C:\\QZ\\QZHELP.H!"), kExitUnknownTopic);
}

TEST_F(QzhelpPager, WithoutPThePageGoesToStandardOutputAsText) {
  EXPECT_EQ(run("QZX"), kExitShown);  // the default file: QZHELP.H! beside the program
  // Without /P the title is underlined with one = per character, and lines end with CR LF.
  EXPECT_EQ(tm.stdoutText, "The comparer\r\n============\r\nCompares.\r\n");
  tm.stdoutText.clear();
  // A named file that does not exist is not replaced by the default one; the run names it and ends
  // with kExitNoHelp.
  EXPECT_EQ(run("QZX /M=C:\\QZ\\NONE.H!"), kExitNoHelp);
  EXPECT_NE(tm.stdoutText.find("C:\\QZ\\NONE.H!: not found"), std::string::npos);
}

// --- The help files the suite ships ----------------------------------------------------

std::string shipped(const char* name) {
  // Reads the file from the demo tree of the source directory, so the test checks the files as
  // shipped.
  return test::hostFileText(std::string(QZ_SOURCE_DIR) + "/demo/C/QZ/" + name);
}

// Each topic the shell asks for must come from QZHELP.H! with at least ten lines, NETWORK from
// GRPHELP.H!, and across both files each line must fit the text width and each link must lead to a
// topic.
TEST(QzhelpShippedFiles, HaveEveryTopicTheShellAsksForAndNoDeadLinks) {
  TestMachine tm;
  tm.makeDir("C:\\QZ");
  tm.writeFile("C:\\QZ\\QZHELP.H!", shipped("QZHELP.H!"));
  tm.writeFile("C:\\QZ\\GRPHELP.H!", shipped("GRPHELP.H!"));
  const HelpLibrary lib = loadHelpFiles(tm.pc().dos, {"C:\\QZ\\QZHELP.H!", "C:\\QZ\\GRPHELP.H!"});
  // GoogleTest builds the message only when the check fails, so front() is called only on a
  // nonempty list.
  EXPECT_TRUE(lib.problems.empty()) << lib.problems.front();
  for (const char* topic : {"QZB", "QZX", "MORVELAN", "QZSCAN", "DIR-2", "off-line", "Inverse"}) {
    SCOPED_TRACE(topic);
    const HelpTopic* t = lib.find(topic);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->file, "C:\\QZ\\QZHELP.H!");
    EXPECT_GE(t->lines.size(), 10u);  // a real page, not a stub
  }
  ASSERT_NE(lib.find("NETWORK"), nullptr);
  EXPECT_EQ(lib.find("NETWORK")->file, "C:\\QZ\\GRPHELP.H!");
  for (const HelpTopic& t : lib.topics) {
    SCOPED_TRACE(t.names.front());
    for (const HelpLine& l : t.lines) {
      EXPECT_LE(l.text.size(), static_cast<std::size_t>(kTextWidth)) << l.text;
      for (const HelpLink& k : l.links) EXPECT_NE(lib.find(k.target), nullptr) << k.target;
    }
  }
}

}  // namespace
}  // namespace qz::tools::qzhelp
