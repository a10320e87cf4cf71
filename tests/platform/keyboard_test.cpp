// The BIOS keyboard buffer: a ring of 16 words in the data area, one slot always free.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/keyboard.hpp"

namespace qz::platform {
namespace {

TEST(BiosKeyboard, StartsEmptyWithTheStandardDataAreaWords) {
  BiosKeyboard kb;
  EXPECT_EQ(kb.readWord(0x1A), 0x1E);
  EXPECT_EQ(kb.readWord(0x1C), 0x1E);
  EXPECT_EQ(kb.readWord(0x80), 0x1E);
  EXPECT_EQ(kb.readWord(0x82), 0x3E);
  EXPECT_FALSE(kb.pending());
  EXPECT_EQ(kb.peek(), 0xFFFF);
  EXPECT_EQ(kb.pop(), 0xFFFF);
}

TEST(BiosKeyboard, HoldsFifteenKeysAndLosesTheSixteenth) {
  BiosKeyboard kb;
  for (std::uint16_t i = 0; i < 15; ++i)
    EXPECT_TRUE(kb.push(static_cast<std::uint16_t>(0x1E61 + i)));
  EXPECT_FALSE(kb.push(0x011B));
  EXPECT_EQ(kb.readWord(0x1A), 0x1E);
  EXPECT_EQ(kb.readWord(0x1C), 0x3C);  // the last slot (3Ch) stays free
  // The words lie in the buffer as the BIOS stores them: low byte first.
  EXPECT_EQ(kb.readByte(0x1E), 0x61);
  EXPECT_EQ(kb.readByte(0x1F), 0x1E);
  for (std::uint16_t i = 0; i < 15; ++i) EXPECT_EQ(kb.pop(), 0x1E61 + i);
  EXPECT_FALSE(kb.pending());
}

TEST(BiosKeyboard, WrapsAroundTheEndOfTheBuffer) {
  BiosKeyboard kb;
  for (int i = 0; i < 15; ++i) kb.push(0x1000);
  for (int i = 0; i < 14; ++i) kb.pop();
  EXPECT_EQ(kb.readWord(0x1A), 0x3A);
  EXPECT_TRUE(kb.push(0x2D00));  // into 3Ch, tail wraps to 1Eh
  EXPECT_EQ(kb.readWord(0x1C), 0x1E);
  EXPECT_TRUE(kb.push(0x011B));  // into 1Eh
  EXPECT_EQ(kb.readWord(0x1C), 0x20);
  EXPECT_EQ(kb.pop(), 0x1000);
  EXPECT_EQ(kb.peek(), 0x2D00);
  EXPECT_EQ(kb.pop(), 0x2D00);
  EXPECT_EQ(kb.readWord(0x1A), 0x1E);
  EXPECT_EQ(kb.pop(), 0x011B);
  EXPECT_FALSE(kb.pending());
  // After the wrap it again holds exactly fifteen.
  int stored = 0;
  while (kb.push(0x3B00)) ++stored;
  EXPECT_EQ(stored, 15);
}

TEST(BiosKeyboard, TypeAheadCopiedOutAndBackIsPendingAgain) {
  BiosKeyboard kb;
  kb.push(0x1E61);
  kb.push(0x3062);
  // What a program does: copy the buffer and the two pointers, use the keyboard, put all back.
  std::uint16_t start = kb.readWord(0x80), end = kb.readWord(0x82);
  std::array<std::uint8_t, 32> copy{};
  for (std::uint16_t i = 0; i < end - start; ++i)
    copy[i] = kb.readByte(static_cast<std::uint16_t>(start + i));
  std::uint16_t head = kb.readWord(0x1A), tail = kb.readWord(0x1C);

  kb.clear();
  kb.push(0x011B);
  kb.push(0x1C0D);
  kb.pop();

  for (std::uint16_t i = 0; i < end - start; ++i)
    kb.writeByte(static_cast<std::uint16_t>(start + i), copy[i]);
  kb.writeWord(0x1A, head);
  kb.writeWord(0x1C, tail);
  EXPECT_EQ(kb.pop(), 0x1E61);
  EXPECT_EQ(kb.pop(), 0x3062);
  EXPECT_FALSE(kb.pending());
}

TEST(BiosKeyboard, ClearDropsPendingKeys) {
  BiosKeyboard kb;
  kb.push(0x1E61);
  kb.push(0x3062);
  kb.clear();
  EXPECT_FALSE(kb.pending());
  EXPECT_TRUE(kb.push(0x2E63));
  EXPECT_EQ(kb.pop(), 0x2E63);
}

}  // namespace
}  // namespace qz::platform
