// The reserved reference block and its stamping, on the linked executable of this very
// test program (which carries the block unstamped) and on small made-up files.

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "selfcheck/program_files.hpp"
#include "selfcheck/program_image.hpp"
#include "selfcheck/self_check.hpp"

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
