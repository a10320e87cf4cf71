// The scanner's other signature formats: .ndb body lines and .hdb/.hsb hash lines (good,
// malformed and unsupported ones), what .ndb patterns find, and the whole engine against a
// plain reference matcher on random patterns and data.
#include <gtest/gtest.h>

#include <random>

#include "tools/qzscan/hash_format.hpp"
#include "tools/qzscan/ndb_format.hpp"
#include "tools/qzscan/scan_engine.hpp"
#include "tools/qzscan/signature_files.hpp"

namespace qz::tools::qzscan {
namespace {

struct LineCase {
  const char* line;
  // The expected outcome and the exact error text. The text stays empty for every result other
  // than Error.
  LineResult result;
  const char* error;
};

TEST(NdbFormat, LinesGoodMalformedAndUnsupported) {
  // A trailing \r is accepted. A line with a first number of 300, or with 10 and 20 after the
  // pattern, is Skipped rather than rejected, while 51 and 51:300 are kept.
  const LineCase cases[] = {
      {"A:0:*:41424344", LineResult::Signature, ""},
      {"A:0:*:41424344\r", LineResult::Signature, ""},
      {"A:0:0:4142434445??46a?4?{2}{3-4}47(48|49)!(4a|4b)*4c4d4e4f{5-}50515253{-4}54",
       LineResult::Signature, ""},
      {"A:0:EOF-20,4:41424344", LineResult::Signature, ""},
      {"A:0:100,50:41424344", LineResult::Signature, ""},
      {"A:0:*:41424344:51", LineResult::Signature, ""},
      {"A:0:*:41424344:51:300", LineResult::Signature, ""},
      {"A:0:*:41424344:300", LineResult::Skipped, ""},
      {"A:0:*:41424344:10:20", LineResult::Skipped, ""},
      {"", LineResult::Nothing, ""},
      {"A:0:*", LineResult::Error,
       "expected Name:TargetType:Offset:HexSignature[:MinLevel[:MaxLevel]]"},
      {":0:*:41424344", LineResult::Error, "empty signature name"},
      {"A:x:*:41424344", LineResult::Error, "bad target type \"x\""},
      {"A:1:*:41424344", LineResult::Error, "target type 1 is not supported (only 0, any file)"},
      {"A:0:EP+0:41424344", LineResult::Error,
       "offset \"EP+0\" is not supported (entry-point and section offsets need a PE, ELF or "
       "Mach-O program)"},
      {"A:0:S1+4:41424344", LineResult::Error,
       "offset \"S1+4\" is not supported (entry-point and section offsets need a PE, ELF or "
       "Mach-O program)"},
      {"A:0:EOF-x:41424344", LineResult::Error, "bad offset \"EOF-x\""},
      {"A:0:10,y:41424344", LineResult::Error, "bad shift in offset \"10,y\""},
      {"A:0:*,5:41424344", LineResult::Error,
       "bad offset \"*,5\" (*, n, EOF-n, n,shift or EOF-n,shift)"},
      {"A:0:*:4142434", LineResult::Error, "odd number of hex digits"},
      {"A:0:*:41424344zz", LineResult::Error, "unexpected \"z\" in pattern"},
      {"A:0:*:414243", LineResult::Error, "the pattern needs a run of at least 4 exact bytes"},
      {"A:0:*:41424344*4142", LineResult::Error,
       "every part of the pattern needs a run of at least 4 exact bytes"},
      {"A:0:*:*41424344", LineResult::Error,
       "a pattern cannot start or end with a gap or have two gaps in a row"},
      {"A:0:*:41424344{1-2}", LineResult::Error,
       "a pattern cannot start or end with a gap or have two gaps in a row"},
      {"A:0:*:41424344{4-2}45", LineResult::Error, "bad gap \"{4-2}\""},
      {"A:0:*:41424344{-}45", LineResult::Error, "bad gap \"{-}\""},
      {"A:0:*:41424344{0-70000}45", LineResult::Error,
       "gap \"{0-70000}\" is longer than 65536 bytes (write \"{n-}\" or \"*\")"},
      {"A:0:*:41424344(4546|4748)", LineResult::Error,
       "alternatives longer than one byte (\"4546\") are not supported"},
      {"A:0:*:41424344(4x|47)", LineResult::Error, "bad alternative \"4x\""},
      {"A:0:*:41424344(B)", LineResult::Error, "the \"(B)\" boundary marker is not supported"},
      {"A:0:*:41424344[1-2]45", LineResult::Error, "\"[x-y]\" byte ranges are not supported"},
      {"A:0:EOF-9:41424344*45464748", LineResult::Error,
       "an EOF-n offset with \"*\" or \"{n-}\" in the pattern is not supported"},
      {"A:0:*:41424344:x", LineResult::Error, "bad functionality level \"x\""},
  };
  for (const LineCase& c : cases) {
    Signature sig;
    std::string error;
    EXPECT_EQ(parseNdbLine(c.line, sig, error), c.result) << c.line << ": " << error;
    EXPECT_EQ(error, c.error) << c.line;
  }
  Signature sig;
  std::string error;
  ASSERT_EQ(parseNdbLine("Name.One:0:EOF-20,4:4142434445??46a?{3-4}47", sig, error),
            LineResult::Signature);
  EXPECT_EQ(sig.name, "Name.One");
  EXPECT_EQ(sig.position.where, Where::EndOfFile);
  EXPECT_EQ(sig.position.offset, 20);
  EXPECT_EQ(sig.position.shift, 4u);
  ASSERT_EQ(sig.fragments.size(), 2u);
  EXPECT_EQ(sig.fragments[0].slots.size(), 8u);
  EXPECT_EQ(sig.fragments[0].slots[5].mask, 0);
  EXPECT_EQ(sig.fragments[0].slots[7].mask, 0xF0);
  EXPECT_EQ(sig.fragments[0].slots[7].value, 0xA0);
  EXPECT_EQ(sig.fragments[1].gapMin, 3u);
  EXPECT_EQ(sig.fragments[1].gapMax, 4u);
}

TEST(HashFormat, LinesGoodMalformedAndUnsupported) {
  struct Case {
    const char* line;
    bool sha;
    LineResult result;
    const char* error;
  };
  const std::string md5 = "b1946ac92492d2347c6235b4d2611184";
  const std::string sha1 = "ee9e51458f4642f48efe956962058245ee7127b1";
  const std::string sha256 = "48332fe667bc51ac4a51ba0efe734441c90def55c60a26d7db275ecbbcf42f15";
  // The bool selects .hsb parsing (SHA-1 or SHA-256) over .hdb parsing (MD5). The same hash line
  // is accepted by one and rejected by the other.
  const std::vector<std::tuple<std::string, bool, LineResult, std::string>> cases = {
      {md5 + ":6:Hello", false, LineResult::Signature, ""},
      {md5 + ":*:Hello:73", false, LineResult::Signature, ""},
      {md5 + ":6:Hello:300", false, LineResult::Skipped, ""},
      {sha1 + ":4:Bye", true, LineResult::Signature, ""},
      {sha256 + ":4:End\r", true, LineResult::Signature, ""},
      {"", true, LineResult::Nothing, ""},
      {sha1 + ":4:Bye", false, LineResult::Error,
       "an .hdb line starts with an MD5 hash (32 hex digits)"},
      {md5 + ":6:Hello", true, LineResult::Error,
       "an .hsb line starts with a SHA-1 (40 hex digits) or SHA-256 (64) hash"},
      {"g1946ac92492d2347c6235b4d2611184:6:Hello", false, LineResult::Error,
       "bad hex digit in hash \"g1946ac92492d2347c6235b4d2611184\""},
      {md5 + ":six:Hello", false, LineResult::Error, "bad file size \"six\" (bytes, or *)"},
      {md5 + ":6:", false, LineResult::Error, "empty signature name"},
      {md5 + ":6", false, LineResult::Error, "expected MD5:FileSize:Name[:MinLevel[:MaxLevel]]"},
  };
  for (const auto& [line, sha, result, error] : cases) {
    HashSignature sig;
    std::string got;
    EXPECT_EQ(parseHashLine(line, sha, sig, got), result) << line << ": " << got;
    EXPECT_EQ(got, error) << line;
  }
  HashSignature sig;
  std::string error;
  // The digest is stored in written order: the first hex pair 48 is byte 0 and the last pair 15 is
  // byte 31.
  ASSERT_EQ(parseHashLine(sha256 + ":4:End", true, sig, error), LineResult::Signature);
  EXPECT_EQ(sig.kind, HashKind::Sha256);
  EXPECT_EQ(sig.size, 4u);
  EXPECT_EQ(sig.digest[0], 0x48);
  EXPECT_EQ(sig.digest[31], 0x15);
}

// Like sig, a line that does not parse to a Signature becomes a test failure, with a default
// Signature returned.
Signature ndb(const std::string& line) {
  Signature sig;
  std::string error;
  EXPECT_EQ(parseNdbLine(line, sig, error), LineResult::Signature) << line << ": " << error;
  return sig;
}

// Lowercase hex, two digits per byte, e.g. "AB" gives "4142".
std::string hexOf(std::string_view text) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

TEST(NdbMatching, GapsAlternativesNibblesAndOffsets) {
  const std::string abcd = hexOf("ABCD"), wxyz = hexOf("WXYZ");
  struct Case {
    std::string offset;
    std::string pattern;
    std::string content;
    std::vector<std::int64_t> found;
  };
  // Contents are 12 bytes with ABCD at 2 and 8. "1,4" allows starts 1..5, so it finds 2. "7,4"
  // allows 7..11, finding 8. EOF-4 is 12 - 4 = 8. EOF-11,3 allows 1..4, finding 2. EOF-14,1 allows
  // -2..-1, finding nothing.
  const std::vector<Case> cases = {
      {"*", abcd + "(45|46)", "..ABCDF..", {2}},
      {"*", abcd + "(45|46)", "..ABCDG..", {}},
      {"*", abcd + "!(45|46)", "..ABCDG..", {2}},
      {"*", abcd + "!(45|46)", "..ABCDE..", {}},
      {"*", abcd + "4?", "ABCDO", {0}},  // 4Fh
      {"*", abcd + "4?", "ABCDP", {}},   // 50h
      {"*", abcd + "?5", "ABCDU", {0}},  // 55h
      {"*", abcd + "?5", "ABCDV", {}},
      {"*", abcd + "{-2}" + wxyz, "ABCD12WXYZ", {0}},
      {"*", abcd + "{-2}" + wxyz, "ABCD123WXYZ", {}},
      {"*", abcd + "{2-}" + wxyz, "ABCD1WXYZ", {}},
      {"*", abcd + "{2-}" + wxyz, "ABCD12" + std::string(5000, '.') + "WXYZ", {0}},
      {"*", abcd + "*" + wxyz, "ABCDWXYZ", {0}},
      {"*", abcd + "*" + wxyz, "WXYZ..ABCD", {}},
      {"*", abcd + "*" + wxyz + "*" + abcd, "ABCD.WXYZ.ABCD", {0}},
      {"*", abcd + "*" + wxyz + "*" + abcd, "ABCD.WXYZ", {}},
      {"*", abcd + "*" + abcd, "..ABCD..", {}},  // the parts do not overlap
      {"*", abcd + "*" + abcd, "..ABCDABCD", {2}},
      {"2", abcd, "..ABCD..ABCD", {2}},
      {"3", abcd, "..ABCD..ABCD", {}},
      {"1,4", abcd, "..ABCD..ABCD", {2}},
      {"7,4", abcd, "..ABCD..ABCD", {8}},
      {"9,4", abcd, "..ABCD..ABCD", {}},
      {"EOF-4", abcd, "..ABCD..ABCD", {8}},
      {"EOF-5", abcd, "..ABCD..ABCD", {}},
      {"EOF-11,3", abcd, "..ABCD..ABCD", {2}},
      {"EOF-12,3", abcd, "..ABCD..ABCD", {2}},
      {"EOF-14,1", abcd, "..ABCD..ABCD", {}},
      {"2", abcd + "*" + wxyz, "..ABCD..WXYZ", {2}},
      {"1", abcd + "*" + wxyz, "..ABCD..WXYZ", {}},
  };
  for (const Case& c : cases) {
    for (std::size_t block : {1u, 5u, 4096u}) {
      // A new engine is built for each block size, so no scan reuses another's state.
      ScanEngine engine(std::vector<Signature>{ndb("T:0:" + c.offset + ":" + c.pattern)});
      engine.blockSize = block;
      std::vector<std::int64_t> got;
      for (const Detection& d : engine.scanBytes(c.content)) got.push_back(d.offset);
      EXPECT_EQ(got, c.found) << c.offset << ":" << c.pattern << " in " << c.content.substr(0, 40)
                              << ", block " << block;
    }
  }
}

TEST(HashMatching, OnlyTheSizeAndDigestGivenMatch) {
  // The second entry has the same digest but size 7, so a 6-byte file can match only Hello. The
  // third entry accepts any size ("*").
  SignatureTable table;
  HashSignature h;
  std::string error;
  ASSERT_EQ(parseHashLine("b1946ac92492d2347c6235b4d2611184:6:Hello", false, h, error),
            LineResult::Signature);
  table.add(h);
  ASSERT_EQ(parseHashLine("b1946ac92492d2347c6235b4d2611184:7:WrongSize", false, h, error),
            LineResult::Signature);
  table.add(h);
  ASSERT_EQ(parseHashLine("ee9e51458f4642f48efe956962058245ee7127b1:*:AnySize", true, h, error),
            LineResult::Signature);
  table.add(h);
  const ScanEngine engine(std::move(table));
  for (std::size_t block : {1u, 4u, 4096u}) {
    // scanBytes is called on a const engine, so only the block size is changed through the cast.
    const_cast<ScanEngine&>(engine).blockSize = block;
    const auto hello = engine.scanBytes("hello\n");
    ASSERT_EQ(hello.size(), 1u);
    EXPECT_EQ(engine.name(hello[0].signature), "Hello");
    const auto bye = engine.scanBytes("bye\n");
    ASSERT_EQ(bye.size(), 1u);
    EXPECT_EQ(engine.name(bye[0].signature), "AnySize");
    // "hello!" has the 6 bytes that Hello requires but different content, so the digest must
    // differ and nothing is found.
    EXPECT_TRUE(engine.scanBytes("hello!").empty());
  }
}

// The reference: every start, every gap, by plain recursion over the whole content.
bool slotFits(const Signature& sig, const Slot& s, std::uint8_t b) {
  // A slot fits when the masked byte equals its value. When it also names a set (alternatives),
  // the byte must belong to that set, while -1 means no set.
  if ((b & s.mask) != s.value) return false;
  return s.set < 0 || sig.sets[static_cast<std::size_t>(s.set)].has(b);
}

bool fragmentFits(const Signature& sig, const Fragment& f, const std::string& c, std::size_t at) {
  // A fragment must lie wholly inside the content.
  if (at + f.slots.size() > c.size()) return false;
  for (std::size_t i = 0; i < f.slots.size(); ++i) {
    if (!slotFits(sig, f.slots[i], static_cast<std::uint8_t>(c[at + i]))) return false;
  }
  return true;
}

bool restFits(const Signature& sig, std::size_t f, const std::string& c, std::size_t end) {
  if (f == sig.fragments.size()) return true;
  const Fragment& fr = sig.fragments[f];
  // An open gap searches to the end of the content. Otherwise placements run from end + gapMin to
  // end + gapMax, e.g. end 4 with {2-3} tries 6 and 7, each followed by a recursive check of the
  // rest.
  const std::size_t last = fr.openGap ? c.size() : end + fr.gapMax;
  for (std::size_t at = end + fr.gapMin; at <= last && at < c.size(); ++at) {
    if (fragmentFits(sig, fr, c, at) && restFits(sig, f + 1, c, at + fr.slots.size())) return true;
  }
  return false;
}

bool referenceFinds(const Signature& sig, const std::string& c) {
  // Every start is tried. For placed signatures, only starts within [from, from + shift] count,
  // and entry-point places are read like plain offsets.
  for (std::size_t s = 0; s < c.size(); ++s) {
    const auto start = static_cast<std::int64_t>(s);
    const Position& p = sig.position;
    std::int64_t from = 0;
    switch (p.where) {
      case Where::Anywhere:
        from = start;
        break;
      case Where::Offset:
      case Where::EntryPoint:
        from = p.offset;
        break;
      case Where::EndOfFile:
        // e.g. EOF-11 on 12 bytes gives from = 1.
        from = static_cast<std::int64_t>(c.size()) - p.offset;
        break;
    }
    if (p.where != Where::Anywhere && (start < from || start > from + p.shift)) continue;
    if (fragmentFits(sig, sig.fragments[0], c, s) &&
        restFits(sig, 1, c, s + sig.fragments[0].slots.size())) {
      return true;
    }
  }
  return false;
}

TEST(NdbMatching, EngineFindsWhatAPlainReferenceFindsOnRandomPatterns) {
  std::mt19937 rng(2024);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* kHex = "0123456789abcdef";
  // A small alphabet, so that partial and overlapping matches are frequent.
  auto letter = [&]() { return static_cast<char>('a' + pick(3)); };
  for (int round = 0; round < 60; ++round) {
    std::vector<Signature> sigs;
    std::vector<std::string> lines;
    for (int i = 0; i < 25; ++i) {
      std::string hex;
      // Each piece starts with 4 exact bytes, so every part meets the 4-exact-byte rule. Pieces
      // are joined by one of five gap forms.
      const int pieces = 1 + pick(3);
      for (int k = 0; k < pieces; ++k) {
        if (k) {
          const int g = pick(5);
          hex += g == 0 ? "*" : g == 1 ? "{1-}" : g == 2 ? "{0-3}" : g == 3 ? "{2}" : "{-2}";
        }
        for (int b = 0; b < 4; ++b) hex += hexOf(std::string(1, letter()));
        const int extra = pick(3);
        for (int e = 0; e < extra; ++e) {
          // The extra slots are a wildcard, a fixed high nibble 6 (the letters are 0x61..0x63),
          // the low nibble of a letter, a letter-or-'c' alternative, or a negated single letter.
          const int kind = pick(5);
          const char ch = letter();
          if (kind == 0) hex += "??";
          if (kind == 1) hex += std::string("6") + "?";
          if (kind == 2) hex += std::string("?") + kHex[ch & 15];
          if (kind == 3) hex += "(" + hexOf(std::string(1, ch)) + "|" + hexOf("c") + ")";
          if (kind == 4) hex += "!(" + hexOf(std::string(1, ch)) + ")";
        }
      }
      // Patterns with "*" or "{n-}" cannot take an EOF-n place (the parser refuses it), so place 3
      // is left out for them.
      const bool open = hex.find('*') != std::string::npos || hex.find("-}") != std::string::npos;
      const int place = pick(open ? 3 : 4);
      const std::string offset =
          place == 0   ? "*"
          : place == 1 ? std::to_string(pick(40))
          : place == 2 ? std::to_string(pick(40)) + "," + std::to_string(pick(30))
                       : "EOF-" + std::to_string(pick(40)) + "," + std::to_string(pick(10));
      lines.push_back("R" + std::to_string(i) + ":0:" + offset + ":" + hex);
      sigs.push_back(ndb(lines.back()));
    }
    std::string content(40 + pick(400), '\0');
    for (char& ch : content) ch = letter();
    ScanEngine engine(sigs);
    // A random block size of 1..64 crosses borders in content of 40..439 bytes.
    engine.blockSize = 1 + static_cast<std::size_t>(pick(64));
    std::vector<std::size_t> got, expected;
    // Detection numbers are compared with positions in sigs, so each signature may be reported at
    // most once, or the sorted lists differ.
    for (const Detection& d : engine.scanBytes(content)) got.push_back(d.signature);
    std::sort(got.begin(), got.end());
    for (std::size_t i = 0; i < sigs.size(); ++i) {
      if (referenceFinds(sigs[i], content)) expected.push_back(i);
    }
    ASSERT_EQ(got, expected) << "round " << round << ", content " << content;
  }
}

TEST(SignatureFiles, CountLinesStayWithinTheWidth) {
  const std::vector<SignatureSource> sources = {{"built in", 3},
                                                {"QZSCAN.DEF", 12},
                                                {"DAILY.NDB", 200000},
                                                {"MAIN.HDB", 5000},
                                                {"LOCAL.HSB", 7}};
  // The total 205022 is 3 + 12 + 200000 + 5000 + 7. Lines break after a comma once the next entry
  // would pass the width of 40, and continuation lines are indented by two spaces.
  const auto lines = signatureCountLines(sources, 40);
  EXPECT_EQ(lines, (std::vector<std::string>{"Signatures: 205022 (3 built in,",
                                             "  12 from QZSCAN.DEF,", "  200000 from DAILY.NDB,",
                                             "  5000 from MAIN.HDB, 7 from LOCAL.HSB)"}));
  for (const std::string& l : lines) EXPECT_LE(l.size(), 40u);
}

}  // namespace
}  // namespace qz::tools::qzscan
