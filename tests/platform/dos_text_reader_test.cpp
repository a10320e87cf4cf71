// Reading DOS text files line by line.

#include <string>
#include <vector>

#include "dos_fixture.hpp"

namespace qz::platform::testing {
namespace {

using DosText = DosTest;

// Each call opens C:\T.TXT anew. A failed open yields the single line "<not opened>", so the
// mismatch is visible in the comparison.
std::vector<std::string> readAll(Dos& dos, std::size_t max) {
  DosTextReader reader(dos);
  std::vector<std::string> lines;
  if (reader.open("C:\\T.TXT") != 0) return {"<not opened>"};
  std::string line;
  while (reader.readLine(line, max)) lines.push_back(line);
  return lines;
}

TEST_F(DosText, LineEndsCtrlZAndLongLines) {
  using V = std::vector<std::string>;
  // With max 5, either CR LF or a lone LF ends a line, and Ctrl-Z (0x1A) ends the file. A longer
  // line is cut to five characters and its rest is dropped up to the line end, so "ABCDEFGH" gives
  // "ABCDE" and then "XY". A lone CR stays inside the line.
  const std::pair<std::string, V> cases[] = {
      {"A\r\nB\r\n", V{"A", "B"}},
      {"A\nB", V{"A", "B"}},
      {"A\r\nB\x1A"
       "C\r\n",
       V{"A", "B"}},
      {"", V{}},
      {"\x1A", V{}},
      {"ABCDEFGH\nXY\n", V{"ABCDE", "XY"}},
      {"ABCDEFGH\r\nXY", V{"ABCDE", "XY"}},
      {"A\rB\n", V{"A\rB"}},
      {"\n\r\n", V{"", ""}},
  };
  for (const auto& [content, lines] : cases) {
    put("C/T.TXT", content);
    EXPECT_EQ(readAll(dos(), 5), lines) << content;
  }
}

TEST_F(DosText, LinesAcrossTheReadBuffer) {
  // The CR LF falls right after the first 4095 bytes, so the line end is split across reads; the
  // long line is cut to 255.
  std::string content(4095, 'x');
  content += "\r\nZ\r\n";
  put("C/T.TXT", content);
  const auto lines = readAll(dos(), 255);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "Z");
}

// A failed open leaves the reader closed, with eof true and readLine false. The same reader can
// then be opened again, and eof turns true right after the last line is read.
TEST_F(DosText, MissingFileAndEof) {
  DosTextReader reader(dos());
  EXPECT_EQ(reader.open("C:\\NONE.TXT"), dos_error::kFileNotFound);
  EXPECT_FALSE(reader.isOpen());
  EXPECT_TRUE(reader.eof());
  std::string line = "x";
  EXPECT_FALSE(reader.readLine(line));
  pending();
  put("C/T.TXT", "ONE\r\n");
  ASSERT_EQ(reader.open("C:\\T.TXT"), 0);
  EXPECT_FALSE(reader.eof());
  EXPECT_TRUE(reader.readLine(line));
  EXPECT_EQ(line, "ONE");
  EXPECT_TRUE(reader.eof());
  reader.close();
  EXPECT_FALSE(reader.isOpen());
}

}  // namespace
}  // namespace qz::platform::testing
