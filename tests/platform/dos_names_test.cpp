// Names, aliases, wildcard matching and the small tables of the DOS services.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_alias.hpp"
#include "platform/dos/dos_attributes.hpp"
#include "platform/dos/dos_datetime.hpp"
#include "platform/dos/dos_errno.hpp"
#include "platform/dos/dos_names.hpp"
#include "platform/dos/dos_space.hpp"
#include "platform/dos_types.hpp"

namespace qz::platform {
namespace {

// Host names (given in any order) and the DOS name each one gets.
std::map<std::string, std::string> aliasesOf(std::vector<std::string> hostNames) {
  // assignDosNames returns one DOS name per sorted host name, at the same index. With sorting, the
  // result does not depend on the order given. Where two names want the same plain 8.3 form, the
  // one sorting first gets it: "README.TXT" sorts before "readme.txt", so the second gets
  // "README~1.TXT".
  std::sort(hostNames.begin(), hostNames.end());
  const auto dos = assignDosNames(hostNames);
  std::map<std::string, std::string> out;
  for (std::size_t i = 0; i < hostNames.size(); ++i) out[hostNames[i]] = dos[i];
  return out;
}

TEST(DosAlias, HostNamesGetStableEightDotThreeNames) {
  using M = std::map<std::string, std::string>;
  struct Case {
    std::vector<std::string> hostNames;
    M expected;
  };
  const std::vector<Case> cases = {
      {{"README.TXT", "readme.txt"},
       M{{"README.TXT", "README.TXT"}, {"readme.txt", "README~1.TXT"}}},
      {{"Long File Name.txt", "longfi~1.txt"},
       M{{"longfi~1.txt", "LONGFI~1.TXT"}, {"Long File Name.txt", "LONGFI~2.TXT"}}},
      {{"b long name", "a long name"}, M{{"a long name", "ALONGN~1"}, {"b long name", "BLONGN~1"}}},
      {{"report one.txt", "report two.txt"},
       M{{"report one.txt", "REPORT~1.TXT"}, {"report two.txt", "REPORT~2.TXT"}}},
      {{"a.tar.gz"}, M{{"a.tar.gz", "ATAR~1.GZ"}}},
      {{".profile"}, M{{".profile", "PROFIL~1"}}},
      {{"x.html"}, M{{"x.html", "X~1.HTM"}}},
      {{"trailing."}, M{{"trailing.", "TRAILI~1"}}},
      {{"con", "con.txt", "nul.c"},
       M{{"con", "CON~1"}, {"con.txt", "CON~1.TXT"}, {"nul.c", "NUL~1.C"}}},
      {{"a+b.c"}, M{{"a+b.c", "A_B~1.C"}}},
      {{"\xC3\x9C"
        "bung.txt"},
       M{{"\xC3\x9C"
          "bung.txt",
          "\x9A"
          "BUNG.TXT"}}},  // U-umlaut is CP437
      {{"\xE6\x97\xA5\xE6\x9C\xAC.txt"},
       M{{"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~1.TXT"}}},  // no CP437 form
      {{"bad\xFF"
        "name"},
       M{{"bad\xFF"
          "name",
          "BAD_NA~1"}}},  // not UTF-8 at all
      {{"Mixed.Txt"}, M{{"Mixed.Txt", "MIXED.TXT"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(aliasesOf(c.hostNames), c.expected);
}

TEST(DosAlias, TenthAliasShortensTheBase) {
  std::vector<std::string> names;
  // Zero-padding keeps the sorted order equal to the number order, so "longname 10" is tenth.
  for (int i = 1; i <= 10; ++i)
    names.push_back("longname " + std::string(i < 10 ? "0" : "") + std::to_string(i));
  const auto got = aliasesOf(names);
  EXPECT_EQ(got.at("longname 01"), "LONGNA~1");
  EXPECT_EQ(got.at("longname 09"), "LONGNA~9");
  // The tail "~10" takes three characters, so the base is cut to 8 - 3 = 5: "LONGN".
  EXPECT_EQ(got.at("longname 10"), "LONGN~10");
}

TEST(DosAlias, NewNamesAreStoredUpperCase) {
  EXPECT_EQ(hostNameForNewDosName("NEW.TXT"), "NEW.TXT");
  // The CP437 byte 0x9A comes back as the two-byte UTF-8 form of the same letter.
  EXPECT_EQ(hostNameForNewDosName("\x9A"
                                  "BER"),
            "\xC3\x9C"
            "BER");
}

TEST(DosNames, WildcardMatchingAsDosDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // A "*" with no dot matches only names without an extension. A "?" also matches an empty
  // position, as "A?" against "A" shows. An empty pattern matches nothing.
  const Case cases[] = {
      {"*.*", "FOO.TXT", true},  {"*.*", "FOO", true},       {"*", "FOO", true},
      {"*", "FOO.TXT", false},   {"*.TXT", "A.TXT", true},   {"?.TXT", "AB.TXT", false},
      {"A?", "A", true},         {"F*.C*", "FOO.COM", true}, {"*.*", ".", true},
      {"*.*", "..", true},       {"QZ.EXE", "QZ.EXE", true}, {"QZ.EXE", "QZ.EX", false},
      {"*.", "FOO", true},       {"*.", "FOO.T", false},     {"", "X", false},
      {"q?.e*", "QZ.EXE", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dosname::matches(dosname::toFcb(c.pattern), c.name), c.match)
        << c.pattern << " vs " << c.name;
  }
}

TEST(DosNames, DeviceNamesWhateverTheExtension) {
  for (const char* n : {"NUL", "con", "CON.TXT", "prn", "AUX.C", "COM1", "LPT3.X", "CLOCK$"}) {
    EXPECT_TRUE(dosname::isDeviceName(n)) << n;
  }
  // COM5 and plain LPT carry no number the device set takes; NULL and XCON only contain a device
  // name.
  for (const char* n : {"CONFIG.SYS", "COM5", "LPT", "NULL", "XCON"}) {
    EXPECT_FALSE(dosname::isDeviceName(n)) << n;
  }
}

TEST(DosNames, ListingOrderIsNameThenExtension) {
  // The base is compared before the extension. Byte by byte "A.Z" would come after "A-B", since
  // '.' is above '-', but its base "A" is shorter. In the same way "FOO.TXT" comes before "FOO1".
  EXPECT_TRUE(dosname::lessInListingOrder("A.Z", "A-B"));
  EXPECT_TRUE(dosname::lessInListingOrder("FOO", "FOO.TXT"));
  EXPECT_TRUE(dosname::lessInListingOrder("FOO.TXT", "FOO1"));
  EXPECT_FALSE(dosname::lessInListingOrder("B", "A.ZZZ"));
}

TEST(DosErrno, OneTableFromHostErrors) {
  // Several host errors share one DOS code; for example EACCES, EPERM, EEXIST, ENOTEMPTY, EISDIR
  // and ELOOP all give 5.
  const std::pair<int, std::uint16_t> cases[] = {
      {ENOENT, 2},    {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EACCES, 5}, {EPERM, 5},      {EEXIST, 5},
      {ENOTEMPTY, 5}, {EISDIR, 5},  {ELOOP, 5},        {EMFILE, 4}, {EBADF, 6},      {ENOMEM, 8},
      {ENOEXEC, 11},  {EXDEV, 17},  {EROFS, 19},       {ENXIO, 21}, {ENOMEDIUM, 21}, {EIO, 30},
      {EBUSY, 32},    {ENOSPC, 39}, {EDQUOT, 39},
  };
  for (const auto& [err, dos] : cases) EXPECT_EQ(dosErrorFromErrno(err), dos) << "errno " << err;
}

TEST(DosAttrib, ExtendedAttributeTextWithOrWithoutNul) {
  using namespace std::string_literals;
  // The text needs a 0x or 0X prefix and hex digits, then either its end or a NUL. Anything after
  // the NUL is ignored, while anything else after the digits is rejected.
  const std::pair<std::string, std::optional<std::uint8_t>> cases[] = {
      {"0x21", 0x21},
      {"0x21\0"s, 0x21},
      {"0x2\0\x03\x00\x01\x02"s, 0x02},  // a binary record after the NUL
      {"0X06", 0x06},
      {"21", std::nullopt},
      {"0x", std::nullopt},
      {"0xzz", std::nullopt},
      {"0x21junk", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parseDosAttrib(text), value) << text;
}

TEST(DosDateTime, PackedFromLocalTime) {
  const char* oldTz = std::getenv("TZ");
  const std::string saved = oldTz ? oldTz : "";
  // With UTC as the local zone, the value timegm gives packs to the fields set below. The old TZ
  // is put back at the end.
  setenv("TZ", "UTC", 1);
  tzset();
  std::tm tm{};
  tm.tm_year = 1994 - 1900;
  tm.tm_mon = 5;
  tm.tm_mday = 17;
  tm.tm_hour = 13;
  tm.tm_min = 45;
  tm.tm_sec = 31;
  const std::time_t t = timegm(&tm);
  const DosStamp s = packDosStamp(t);
  // Years count from 1980 in bits 9 and up (1994 gives 14). tm_mon is zero-based, so 5 is month 6.
  EXPECT_EQ(s.date, (14 << 9) | (6 << 5) | 17);
  // Seconds are stored halved: 31 becomes 15.
  EXPECT_EQ(s.time, (13 << 11) | (45 << 5) | 15);
  // 15 unpacks to 30 seconds, one less than the 31 that went in.
  EXPECT_EQ(unpackDosStamp(s.date, s.time), t - 1);  // two-second resolution
  // 0x21 is (0 << 9) | (1 << 5) | 1: year offset 0, month 1, day 1.
  EXPECT_EQ(packDosStamp(0).date, 0x21);             // before 1980: the first DOS day
  EXPECT_EQ(packDosStamp(0).time, 0);
  if (oldTz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(DosSpace, FreeBytesAsFunction36hCanExpressThem) {
  // Below 65536 units of 512 bytes the result is exact, rounded down to whole units (1000 gives
  // 512). Above that the unit doubles, and the total stops at 65535 units of 32768 bytes.
  const std::pair<std::uint64_t, std::int64_t> host[] = {
      {0, 0},
      {1000, 512},
      {65535ULL * 512, 65535LL * 512},
      {65536ULL * 512, 32768LL * 1024},
      {10ULL << 40, 65535LL * 32768},
  };
  for (const auto& [avail, dos] : host) EXPECT_EQ(dosFreeBytesOfHost(avail), dos) << avail;
  // Free bytes are size minus used, never below zero. An empty drive of 1 << 40 bytes is capped at
  // kMaxDosFreeBytes.
  EXPECT_EQ(dosFreeBytesOfSizedDrive(1000, 300), 700);
  EXPECT_EQ(dosFreeBytesOfSizedDrive(100, 300), 0);
  EXPECT_EQ(dosFreeBytesOfSizedDrive(1ULL << 40, 0), kMaxDosFreeBytes);
  EXPECT_LT(kMaxDosFreeBytes, 1LL << 31);  // fits the signed 32-bit figure programs keep
}

}  // namespace
}  // namespace qz::platform
