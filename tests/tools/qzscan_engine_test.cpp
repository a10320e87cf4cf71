// The scanner's signatures and matching: pattern syntax, wildcards, gaps, places, block
// borders, and the multi-pattern automaton against a plain search.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tools/qzscan/anchor_index.hpp"
#include "tools/qzscan/sample_infections.hpp"
#include "tools/qzscan/scan_engine.hpp"
#include "tools/qzscan/scan_recipe.hpp"
#include "tools/qzscan/scan_signature.hpp"

namespace qz::tools::qzscan {
namespace {

// Parses one definition line. A failed parse is recorded as a test failure that shows the parser's
// error, and a default Signature is returned so the calling test keeps running.
Signature sig(const std::string& line) {
  std::string error;
  auto s = parseSignatureLine(line, error);
  EXPECT_TRUE(s.has_value()) << line << ": " << error;
  return s ? *s : Signature{};
}

// Offsets of the detections of one signature, scanned in blocks of the given size.
std::vector<std::int64_t> find(const std::string& line, const std::string& content,
                               std::size_t block = 4096) {
  // A fresh engine holds only this one signature, so each detection's offset is the start of a
  // match of that signature, in the order scanBytes reports them.
  ScanEngine engine({sig(line)});
  engine.blockSize = block;
  std::vector<std::int64_t> out;
  for (const Detection& d : engine.scanBytes(content)) out.push_back(d.offset);
  return out;
}

// Deterministic bytes (i * 131 + seed) % 251, so every value is 0..250. With seed 1 the first
// bytes are 1, 132, 12 (263 % 251), which keeps the content varied without random numbers.
std::string filler(std::size_t n, std::uint8_t seed = 1) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) % 251);
  return s;
}

TEST(ScanSignature, DefinitionLinesAndTheirErrors) {
  struct Case {
    const char* line;
    const char* error;  // empty: valid
  };
  // An empty error means the line must parse and leave the error text empty. Otherwise the parse
  // must fail with exactly that message.
  const Case cases[] = {
      {"A | any | 41 42 43 44", ""},
      {"A | @0x10 | 41424344 ?? {3} \"text\" {2-5} 45", ""},
      {"A | EP+3 | 41424344 | copy 10 3, truncate 0", ""},
      {"A | ep-2 | 41424344 | cut 0 512", ""},
      {"A | any | 41 42 43", "the pattern needs a run of at least 4 exact bytes"},
      {"A | any | 41 ?? 42 43 44", "the pattern needs a run of at least 4 exact bytes"},
      {"A | somewhere | 41424344", "unknown place \"somewhere\" (any, @N or EP+N)"},
      {"A | any | 4142434", "unexpected \"4\" in pattern"},
      {"A | any | 41424344 ?", "a wildcard byte is written \"??\""},
      {"A | any | {2-3} 41424344", "a pattern cannot start or have two gaps in a row"},
      {"A | any | 41424344 {2-3}", "a pattern cannot end with a gap"},
      {"A | any | \"ABCD", "unclosed quote in pattern"},
      {"A | any | 41424344 | melt 3", "unknown recipe step \"melt\""},
      {"A | any | 41424344 | copy 3", "recipe step \"copy 3\" needs an offset and a length"},
      {"A | any", "expected NAME | WHERE | PATTERN [| RECIPE]"},
      {"A | any | 41424344 {0-70000} 45", "bad gap \"{0-70000}\""},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto s = parseSignatureLine(c.line, error);
    // Both checks run for every case, so a valid line that still writes an error text fails just
    // as a bad line with a different message does.
    EXPECT_EQ(s.has_value(), std::string(c.error).empty()) << c.line;
    EXPECT_EQ(error, c.error) << c.line;
  }
  std::string error;
  // Comment lines and blank lines give no signature but also no error, which is what separates
  // them from bad lines.
  EXPECT_FALSE(parseSignatureLine("; a comment", error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(parseSignatureLine("   ", error));
  EXPECT_EQ(error, "");
}

TEST(ScanSignature, DefinitionsTextKeepsGoodLinesAndNamesBadOnes) {
  std::vector<DefinitionError> errors;
  const auto sigs = parseDefinitions(
      "# test\r\nONE | any | \"first one\"\r\nbad line\r\nTWO | @0 | 4D5A ?? ?? 5045\r\n\x1A"
      "THREE | any | \"after the end\"\r\n",
      errors);
  ASSERT_EQ(sigs.size(), 1u);
  EXPECT_EQ(sigs[0].name, "ONE");
  ASSERT_EQ(errors.size(), 2u);  // nothing after the Ctrl-Z is read
  EXPECT_EQ(errors[0].line, 3u);
  EXPECT_EQ(errors[1].line, 4u);
  EXPECT_EQ(errors[1].message, "the pattern needs a run of at least 4 exact bytes");
}

TEST(ScanEngine, EicarAtAnyOffsetAndAcrossBlockBorders) {
  const std::string eicar(eicarTestString());
  // Blocks as small as 7 bytes, and offsets such as 63 with a block of 64, put block borders
  // inside the test string, so a match split across two blocks must still be found once.
  for (std::size_t block : {7u, 64u, 65u, 4096u}) {
    for (std::size_t offset : {0u, 1u, 60u, 63u, 64u, 100u, 4090u}) {
      const std::string content = filler(offset) + eicar + filler(300, 7);
      ScanEngine engine(builtinSignatures());
      engine.blockSize = block;
      const auto found = engine.scanBytes(content);
      ASSERT_EQ(found.size(), 1u) << "block " << block << " offset " << offset;
      EXPECT_EQ(engine.name(found[0].signature), "EICAR-Test-File");
      // The reported offset is where the string starts in the whole content, not its place inside
      // a block.
      EXPECT_EQ(found[0].offset, static_cast<std::int64_t>(offset));
    }
  }
  // Cut short by one byte it is not the test file.
  ScanEngine engine(builtinSignatures());
  EXPECT_TRUE(engine.scanBytes(eicar.substr(0, eicar.size() - 1)).empty());
}

TEST(ScanEngine, WildcardsAndGaps) {
  struct Case {
    const char* pattern;
    std::string content;
    std::vector<std::int64_t> found;
  };
  // For the XY case, XY at 2 is followed by a 2-byte gap (within {0-4}) and LONGANCHOR, then a
  // 2-byte gap and Z, so the match is reported at 2, the start of XY. With a 5-byte first gap
  // nothing is found.
  const std::vector<Case> cases = {
      {"\"ABCD\" ?? \"FG\"", "..ABCDxFG..", {2}},
      {"\"ABCD\" ?? \"FG\"", "..ABCDxFX..", {}},
      {"\"ABCD\" {3} \"FG\"", "ABCD123FG", {0}},
      {"\"ABCD\" {3} \"FG\"", "ABCD12FG", {}},
      {"\"ABCD\" {1-3} \"FG\"", "ABCD1FG", {0}},
      {"\"ABCD\" {1-3} \"FG\"", "ABCD123FG", {0}},
      {"\"ABCD\" {1-3} \"FG\"", "ABCDFG", {}},
      {"\"ABCD\" {1-3} \"FG\"", "ABCD1234FG", {}},
      {"\"XY\" {0-4} \"LONGANCHOR\" {2-3} \"Z\"", "__XY..LONGANCHOR..Z__", {2}},
      {"\"XY\" {0-4} \"LONGANCHOR\" {2-3} \"Z\"", "__XY.....LONGANCHOR..Z__", {}},
      {"?? \"QRST\"", "QRST", {}},  // the wildcard byte before needs a byte
      {"?? \"QRST\"", "-QRST", {0}},
  };
  for (const Case& c : cases) {
    // Blocks of 1 and 3 bytes make every match in these cases span several blocks.
    for (std::size_t block : {1u, 3u, 4096u}) {
      EXPECT_EQ(find(std::string("W | any | ") + c.pattern, c.content, block), c.found)
          << c.pattern << " in " << c.content << ", block " << block;
    }
  }
}

// Parts whose exact bytes come in short runs between wildcards: with a 4-byte window at
// each place modulo 4 the part is probed at every 4th position, else at every position;
// either way it is found at every offset and across block borders, and not when one of its
// exact bytes differs.
TEST(ScanEngine, PartsWithShortRunsOfExactBytesAtEveryOffset) {
  struct Case {
    const char* pattern;
    std::string bytes;  // a match
    bool everyFourth;
  };
  const std::vector<Case> cases = {
      {"A0 11 46 78 9C ?? 0E 2A 2C DF ?? F3 B6 A3 B2 1E",
       "\xA0\x11\x46\x78\x9C_\x0E\x2A\x2C\xDF_\xF3\xB6\xA3\xB2\x1E", true},
      {"A0 11 46 78 ?? ?? ?? ?? ?? 9C 0E 2A 2C", "\xA0\x11\x46\x78_____\x9C\x0E\x2A\x2C", false},
  };
  for (const Case& c : cases) {
    const std::string line = std::string("W | any | ") + c.pattern;
    ScanEngine engine({sig(line)});
    // Exactly one of the engine's two indexes holds the part, and which one depends on the
    // pattern's layout as given by everyFourth.
    EXPECT_EQ(engine.wideIndex().empty(), !c.everyFourth) << c.pattern;
    EXPECT_EQ(engine.narrowIndex().empty(), c.everyFourth) << c.pattern;
    for (std::size_t offset = 0; offset < 9; ++offset) {
      for (std::size_t block : {3u, 4096u}) {
        const std::string content = filler(offset) + c.bytes + filler(5, 9);
        EXPECT_EQ(find(line, content, block), std::vector<std::int64_t>{std::int64_t(offset)})
            << c.pattern << " at " << offset << ", block " << block;
      }
    }
    // Flipping the low bit of the last exact byte (1E to 1F, 2C to 2D) leaves every other byte in
    // place, so only that one byte difference can stop the match.
    std::string changed = c.bytes;
    changed.back() = static_cast<char>(changed.back() ^ 1);
    EXPECT_TRUE(find(line, filler(3) + changed).empty()) << c.pattern;
  }
}

TEST(ScanEngine, PlacesOffsetAndEntryPoint) {
  // An MZ program with CS:IP = 000A:0004 and a 32-byte header: entry at 32 + 160 + 4.
  std::string mz(1024, '\0');
  // In the MZ header, bytes 8, 20 and 22 are the little-endian header size in 16-byte paragraphs
  // (2, so 32 bytes), IP (4) and CS (0x0A, so 160 bytes).
  mz[0] = 'M';
  mz[1] = 'Z';
  mz[8] = 2;
  mz[20] = 4;
  mz[22] = 0x0A;
  mz.replace(196, 6, "ENTRY!");
  mz.replace(300, 6, "ENTRY!");
  EXPECT_EQ(entryPointOf(mz), 196);
  EXPECT_EQ(find("E | EP | \"ENTRY!\"", mz), std::vector<std::int64_t>{196});
  // EP+104 is 196 + 104 = 300, the second copy. EP+1 is 197, where no copy starts.
  EXPECT_EQ(find("E | EP+104 | \"ENTRY!\"", mz), std::vector<std::int64_t>{300});
  EXPECT_EQ(find("E | EP+1 | \"ENTRY!\"", mz), std::vector<std::int64_t>{});
  EXPECT_EQ(find("E | @300 | \"ENTRY!\"", mz), std::vector<std::int64_t>{300});
  EXPECT_EQ(find("E | @301 | \"ENTRY!\"", mz), std::vector<std::int64_t>{});
  // Although "ENTRY!" is also at 300, only offset 196 is reported for this signature.
  EXPECT_EQ(find("E | any | \"ENTRY!\"", mz), std::vector<std::int64_t>{196});

  // A COM program starting with a near jump: the entry is the jump's target.
  std::string com = std::string("\xE9\x20\x01", 3) + filler(400);
  com.replace(0x123, 6, "ENTRY!");
  EXPECT_EQ(entryPointOf(com), 0x123);
  // A 16-byte block puts the entry point many blocks into the file.
  EXPECT_EQ(find("E | EP | \"ENTRY!\"", com, 16), std::vector<std::int64_t>{0x123});
  // EB is a 2-byte short jump: 2 + 0x10 gives 0x12.
  EXPECT_EQ(entryPointOf(std::string("\xEB\x10", 2) + filler(40)), 0x12);
  // Content with neither an MZ header nor a leading jump gets entry point 0.
  EXPECT_EQ(entryPointOf("plain text"), 0);
}

TEST(ScanEngine, SampleInfectionsAndTheirRecipes) {
  std::string program = filler(900, 5);
  ScanEngine engine(builtinSignatures());
  // A 32-byte block spreads the 900-byte program and its added sample over many blocks.
  engine.blockSize = 32;
  struct Case {
    std::string infected;
    const char* name;
  };
  for (const Case& c : {Case{infectAppendedSample(program), "QZ-Test.Append"},
                        Case{infectPrependedSample(program), "QZ-Test.Prepend"}}) {
    const auto found = engine.scanBytes(c.infected);
    ASSERT_EQ(found.size(), 1u) << c.name;
    EXPECT_EQ(engine.name(found[0].signature), c.name);
    // The recipe of the detected signature is applied relative to the detection's offset. It must
    // give back the untouched program byte for byte, and a rescan of the result must find nothing.
    const auto cleaned =
        applyRecipe(engine.table().recipe(found[0].signature), c.infected, found[0].offset);
    ASSERT_TRUE(cleaned.has_value()) << c.name;
    EXPECT_EQ(*cleaned, program) << c.name;
    EXPECT_TRUE(engine.scanBytes(*cleaned).empty());
  }
  // The clean program alone triggers no signature, so each detection above comes from the added
  // sample.
  EXPECT_TRUE(engine.scanBytes(program).empty());
}

TEST(ScanRecipe, StepsOutsideTheFileAreRefused) {
  const std::string content = "0123456789";
  // The pattern only satisfies the parser. Only the recipe is kept.
  auto steps = [](const std::string& text) { return sig("R | any | \"ABCD\" | " + text).recipe; };
  // copy 6 2 writes bytes 6..7 ("67") over the start, giving "6723456789", and truncate 8 keeps 8
  // bytes: "67234567".
  EXPECT_EQ(applyRecipe(steps("copy 6 2, truncate 8"), content, 0), "67234567");
  // Step offsets count from the detection at 1: cut 2 3 removes bytes 3..5, leaving "012" +
  // "6789".
  EXPECT_EQ(applyRecipe(steps("cut 2 3"), content, 1), "0126789");
  // truncate -2 from detection 6 keeps 6 - 2 = 4 bytes.
  EXPECT_EQ(applyRecipe(steps("truncate -2"), content, 6), "0123");
  // copy 9 5 would read bytes 9..13 of a 10-byte file, so no result is returned.
  EXPECT_FALSE(applyRecipe(steps("copy 9 5"), content, 0));
  EXPECT_FALSE(applyRecipe(steps("cut 8 5"), content, 0));
  EXPECT_FALSE(applyRecipe(steps("truncate 0"), content, 0));  // nothing would be left
  EXPECT_FALSE(applyRecipe(steps("truncate 11"), content, 0));
  EXPECT_FALSE(applyRecipe({}, content, 0));
}

// Every place where an anchor starts is offered, with one probe per position (4-byte
// anchors) or per 4th position (7-byte anchors, entered once per key at each place modulo
// 4), whatever the number of anchors and wherever the data starts in the file.
TEST(AnchorIndex, OffersEveryPlaceAPlainSearchFindsWhateverTheNumberOfAnchors) {
  // Fixed seeds make every run use the same anchors and text.
  std::mt19937 rng(12345);
  for (const unsigned stride : {1u, 4u}) {
    // Anchors are 4 bytes for stride 1 and 7 bytes for stride 4. A 7-byte anchor yields keys at d
    // = 0..3, each fully inside it (d + 4 <= 7), so whatever the anchor's start modulo 4, one of
    // its keys begins at a probed position.
    const std::size_t length = stride + 3;
    for (std::size_t count : {1u, 10u, 300u, 3000u, 30000u}) {
      std::vector<std::string> anchors;
      std::vector<AnchorIndex::Key> keys;
      for (std::size_t i = 0; i < count; ++i) {
        std::string p(length, '\0');
        for (char& ch : p) ch = static_cast<char>('a' + rng() % 4);  // small alphabet: overlaps
        anchors.push_back(p);
        for (std::uint32_t d = 0; d < stride; ++d) {
          std::uint32_t key;
          // memcpy reads the 4 bytes into the key without an unaligned load.
          std::memcpy(&key, p.data() + d, 4);
          AnchorIndex::Key k{};
          k.key = key;
          k.anchor = static_cast<std::uint32_t>(i);
          k.slot = d;  // the key lies d bytes into its anchor
          keys.push_back(k);
        }
      }
      std::string text(20000, '\0');
      for (char& ch : text) ch = static_cast<char>('a' + rng() % 4);
      // Only the first 60 anchors are checked against the plain search, which keeps its cost
      // bounded. Offers for other anchors are ignored in the callback.
      const std::size_t sample = std::min<std::size_t>(count, 60);  // anchors checked
      std::vector<std::pair<std::int64_t, std::size_t>> expected, got;
      for (std::size_t a = 0; a < sample; ++a) {
        // Searching again from at + 1 counts overlapping occurrences too.
        for (std::size_t at = text.find(anchors[a]); at != std::string::npos;
             at = text.find(anchors[a], at + 1)) {
          expected.emplace_back(static_cast<std::int64_t>(at), a);
        }
      }
      const AnchorIndex index(keys, stride, stride == 1 ? 64 : 16);
      // A random origin of 0..8 moves where the data sits in the file, so the places probed modulo
      // 4 shift against the text.
      const std::int64_t origin = static_cast<std::int64_t>(rng() % 9);
      // The count is the number of positions where a whole 4-byte key fits: size - 4 + 1.
      index.run(reinterpret_cast<const std::uint8_t*>(text.data()),
                text.size() - AnchorIndex::kKeyBytes + 1, origin,
                [&](std::uint32_t a, std::uint32_t slot, std::size_t probed) {
                  // probed is where the key was read. Subtracting the key's slot gives the
                  // anchor's start, which is negative when the anchor would begin before the text.
                  const auto at = static_cast<std::int64_t>(probed) - slot;
                  // Candidates: the place must still be checked against the whole anchor.
                  if (a < sample && at >= 0 &&
                      text.compare(static_cast<std::size_t>(at), length, anchors[a]) == 0) {
                    got.emplace_back(at, a);
                  }
                });
      // Both lists are sorted before comparing, so the order of offers is free, but a place
      // offered twice or missed makes them differ.
      std::sort(expected.begin(), expected.end());
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected) << count << " anchors, stride " << stride;
    }
  }
}

TEST(ScanEngine, ManySignaturesAtOnceFindExactlyThePlantedOnes) {
  std::mt19937 rng(7);
  std::vector<Signature> sigs;
  std::vector<std::string> literals;
  // 500 random 8-byte literals, each written as its first 4 bytes, a {0-3} gap, then its last 4
  // bytes.
  for (int i = 0; i < 500; ++i) {
    std::string lit(8, '\0');
    for (char& ch : lit) ch = static_cast<char>(rng() & 0xFF);
    std::string hex;
    for (unsigned char ch : lit) {
      static const char* d = "0123456789ABCDEF";
      hex += d[ch >> 4];
      hex += d[ch & 15];
    }
    sigs.push_back(
        sig("S" + std::to_string(i) + " | any | " + hex.substr(0, 8) + " {0-3} " + hex.substr(8)));
    literals.push_back(lit);
  }
  std::string content = filler(200000, 3);
  const std::vector<int> planted = {5, 77, 499};
  for (std::size_t k = 0; k < planted.size(); ++k) {
    const std::string& lit = literals[static_cast<std::size_t>(planted[k])];
    // Each planted copy puts the 2-byte "xy" inside the allowed 0..3 gap, at 1000, 61000 and
    // 121000.
    content.replace(1000 + k * 60000, 8, lit.substr(0, 4) + "xy" + lit.substr(4));
  }
  ScanEngine engine(sigs);
  engine.blockSize = 4096;
  std::vector<std::string> names;
  for (const Detection& d : engine.scanBytes(content))
    names.push_back(std::string(engine.name(d.signature)));
  // The detections come back in content order, and no other signature matches.
  EXPECT_EQ(names, (std::vector<std::string>{"S5", "S77", "S499"}));
}

}  // namespace
}  // namespace qz::tools::qzscan
