// The reserved reference block and its stamping, on the linked executable of this very
// test program (which carries the block unstamped) and on small made-up files.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "selfcheck/program_files.hpp"
#include "selfcheck/program_image.hpp"
#include "selfcheck/self_check.hpp"
#include "support/host_file.hpp"

namespace qz::test {
namespace {

std::vector<std::uint8_t> readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

bool sameRecord(const selfref::BlockRecord& a, const selfref::BlockRecord& b) {
  return a.words == b.words && a.format == b.format &&
         a.placement.fileSize == b.placement.fileSize &&
         a.placement.imageWordOffset == b.placement.imageWordOffset;
}

TEST(ReferenceBlock, UnstampedProgramHoldsOnlyTheMarkerAndGivesAZeroRecord) {
  const auto block = builtInReferenceBlock();
  const auto marker = selfref::blockMarker();
  EXPECT_TRUE(std::equal(marker.begin(), marker.end(), block.begin()));
  EXPECT_TRUE(
      std::all_of(block.begin() + marker.size(), block.end(), [](auto b) { return b == 0; }));

  TestMachine tm;
  Shell& sh = tm.shell();
  sh.self.injectedReference.reset();
  Z(sh);
  EXPECT_EQ(sh.self.selfReference, (std::array<std::uint16_t, 15>{}));
  EXPECT_FALSE(sh.self.referencePlacement.has_value());
}

TEST(ReferenceBlock, StampingALinkedExecutableChangesOnlyTheBlockAndVerifies) {
  const std::vector<std::uint8_t> original = readHostFile("/proc/self/exe");
  ASSERT_GT(original.size(), 1000u);
  const auto blocks = selfref::findBlocks(original);
  ASSERT_EQ(blocks.size(), 1u) << "the marker must occur exactly once in the executable";

  std::vector<std::uint8_t> stamped = original;
  ASSERT_EQ(selfref::stampImage(stamped), "");
  ASSERT_EQ(stamped.size(), original.size());
  const auto block = stamped.begin() + static_cast<std::ptrdiff_t>(blocks[0]);
  EXPECT_TRUE(std::equal(stamped.begin(), block, original.begin()));
  EXPECT_TRUE(
      std::equal(block + selfref::kBlockSize, stamped.end(),
                 original.begin() + static_cast<std::ptrdiff_t>(blocks[0] + selfref::kBlockSize)))
      << "only the block may change";

  const auto record = selfref::stampedRecord(stamped);
  const auto present = selfref::presentRecord(stamped);
  ASSERT_TRUE(record && present);
  EXPECT_TRUE(sameRecord(*record, *present));
  EXPECT_EQ(record->format, selfref::kFormatPlacement);
  EXPECT_EQ(record->placement.fileSize, stamped.size());
  const auto header = selfref::headerWordsOf(stamped.data());
  EXPECT_TRUE(std::equal(header.begin(), header.end(), record->words.begin()));
  const std::uint32_t at = record->placement.imageWordOffset;
  ASSERT_LT(at + 1, stamped.size());
  EXPECT_EQ(record->words[14], stamped[at] | (stamped[at + 1] << 8));

  std::vector<std::uint8_t> again = stamped;
  EXPECT_EQ(selfref::stampImage(again), "");
  EXPECT_TRUE(again == stamped) << "stamping a stamped file changes nothing";
}

TEST(ReferenceBlock, StampingRefusesFilesItCannotStampSafely) {
  const auto marker = selfref::blockMarker();
  const ProgramFile elf = elfProgram(4096);
  std::vector<std::uint8_t> bytes(elf.bytes.begin(), elf.bytes.end());

  std::vector<std::uint8_t> noBlock = bytes;
  noBlock[0x200] ^= 0xFF;
  EXPECT_EQ(selfref::stampImage(noBlock), "no reserved reference block found");

  std::vector<std::uint8_t> twoBlocks = bytes;
  std::copy(marker.begin(), marker.end(), twoBlocks.begin() + 0x400);
  EXPECT_EQ(selfref::stampImage(twoBlocks), "the reference block marker occurs more than once");

  const ProgramFile mz = mzProgram(1024);
  std::vector<std::uint8_t> mzBytes(mz.bytes.begin(), mz.bytes.end());
  std::copy(marker.begin(), marker.end(), mzBytes.begin() + 0x200);
  EXPECT_NE(selfref::stampImage(mzBytes), "");
}

void put64At(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16At(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The little ELF file with one or two fields changed (offsets of the 64-bit ELF header
// and of its one program header at 64); 2-byte fields are the counts.
struct Field {
  std::size_t at = 0;  // 0: no change
  std::uint64_t value = 0;
};
struct HostileElf {
  const char* name;
  Field first;
  Field second;
};

std::vector<std::uint8_t> hostile(const HostileElf& c) {
  const ProgramFile elf = elfProgram(4096);
  std::vector<std::uint8_t> b(elf.bytes.begin(), elf.bytes.end());
  for (const Field& f : {c.first, c.second}) {
    if (f.at == 56) {
      put16At(b, f.at, static_cast<std::uint16_t>(f.value));
    } else if (f.at != 0) {
      put64At(b, f.at, f.value);
    }
  }
  return b;
}

constexpr std::uint64_t kTop = ~std::uint64_t{0};
const HostileElf kHostileElves[] = {
    // Segment offsets near 2^64: the image word's place wraps round, to the very top of
    // 32 bits (far outside the file) or to a small number inside it.
    {"SegmentOffsetWrapsToTheTop", {64 + 8, kTop - 0x101}, {}},
    {"SegmentOffsetWrapsToSmall", {64 + 8, kTop - 0xF0}, {}},
    {"SegmentOffsetBeyondTheFile", {64 + 8, 1u << 20}, {}},
    {"ProgramHeadersNearTheTop", {32, kTop - 8}, {}},
    {"ProgramHeadersPastTheEnd", {32, 4096 - 56 + 8}, {}},
    {"TooManyProgramHeadersForTheFile", {56, 200}, {}},
    // The entry far inside a huge segment.
    {"EntryFarBeyondTheFile",
     {24, 0x1000 + (std::uint64_t{1} << 40)},
     {64 + 32, std::uint64_t{1} << 41}},
};

// Hostile values in the header are refused, never followed outside the file (the
// sanitizer sees any read outside the buffer).
TEST(ReferenceBlock, HostileElfHeadersAreRefusedWithinBounds) {
  for (const auto& c : kHostileElves) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> b = hostile(c);
    const selfref::ReadAt read = [&](std::uint32_t offset, std::uint8_t* out, std::uint32_t n) {
      if (static_cast<std::uint64_t>(offset) + n > b.size()) return false;
      std::copy_n(b.data() + offset, n, out);
      return true;
    };
    EXPECT_FALSE(selfref::elfImageWordOffset(read, static_cast<std::uint32_t>(b.size())));
    EXPECT_FALSE(selfref::presentRecord(b));
    EXPECT_NE(selfref::stampImage(b), "");
  }
}

// A block that lies on the program headers would change what it records: refused.
TEST(ReferenceBlock, StampingRefusesABlockOnTheProgramHeaders) {
  const ProgramFile elf = elfProgram(4096);
  std::vector<std::uint8_t> b(elf.bytes.begin(), elf.bytes.end());
  // The table moves to just before the block: its loaded segment first, then a second
  // entry that is the block itself.
  std::copy_n(elf.bytes.begin() + 64, 56, b.begin() + 0x200 - 56);
  put64At(b, 32, 0x200 - 56);
  put16At(b, 56, 2);
  EXPECT_EQ(selfref::stampImage(b), "the reference block overlaps the program headers");
}

std::string shellQuote(const std::string& s) {
  return "'" + s + "'";
}

// The stamping tool itself on hostile files: a message and status 1, no crash.
TEST(ReferenceBlock, TheStampingToolRefusesHostileFilesWithAMessage) {
  const std::string file = ::testing::TempDir() + "hostile-elf";
  const std::string tool = std::string(QZ_BUILD_DIR) + "/qz_stamp";
  for (const auto& c : kHostileElves) {
    SCOPED_TRACE(c.name);
    const auto b = hostile(c);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    for (const char* mode : {"--check ", "--export ", ""}) {
      const std::string command =
          shellQuote(tool) + " " + mode + shellQuote(file) + " 2>" + shellQuote(file + ".err");
      const int status = std::system(command.c_str());
      ASSERT_TRUE(WIFEXITED(status)) << mode << "ended by a signal";
      EXPECT_EQ(WEXITSTATUS(status), 1) << mode;
      const std::string message = test::hostFileText(file + ".err");
      EXPECT_NE(message.find("qz_stamp: "), std::string::npos) << mode;
    }
  }
  std::remove(file.c_str());
  std::remove((file + ".err").c_str());
}

TEST(ReferenceArithmetic, MzSizeFromPages) {
  struct Case {
    std::uint16_t lastPage, pages;
    std::uint32_t size;
  };
  for (const Case& c : {Case{0, 2, 1024}, Case{100, 3, 1124}, Case{511, 1, 511}, Case{0, 0, 0}}) {
    EXPECT_EQ(selfref::mzSizeFromPages(c.lastPage, c.pages), c.size)
        << c.lastPage << " " << c.pages;
  }
}

}  // namespace
}  // namespace qz::test
