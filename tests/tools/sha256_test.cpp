/*
 * Checks the SHA-256 hasher against inputs whose digests are known, both in one call to of() and
 * through many update() calls of changing size. It also checks that the accelerated and portable
 * paths agree for every length from 0 to 200 bytes. The fixture's bool parameter picks the path
 * for each run.
 */
#include "tools/common/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qz::tools {
namespace {

struct Vector {
  std::string input;
  const char* digest;
};

// The inputs are the empty string, one block, 56 bytes (too long for the length field to share the
// last data block), 112 bytes over two blocks, and a million bytes.
std::vector<Vector> knownVectors() {
  return {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
  };
}

class Sha256Paths : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { Sha256::setAccelerated(GetParam()); }
  // The acceleration setting is class-wide and changed through a static call, so it is set back to
  // true for the tests that follow.
  void TearDown() override { Sha256::setAccelerated(true); }
};

TEST_P(Sha256Paths, KnownVectorsWholeAndInPieces) {
  for (const Vector& v : knownVectors()) {
    EXPECT_EQ(toHex(Sha256::of(v.input)), v.digest) << v.input.size() << " bytes";
    // Fed in uneven pieces, across block borders.
    Sha256 h;
    std::size_t at = 0, step = 1;
    while (at < v.input.size()) {
      const std::size_t n = std::min(step, v.input.size() - at);
      h.update(v.input.data() + at, n);
      at += n;
      // Piece sizes run 1, 4, 13, 40, 121, 50, 151, 140, ... and stay between 1 and 157, so pieces
      // begin and end at many offsets inside 64-byte blocks.
      step = step * 3 % 157 + 1;
    }
    EXPECT_EQ(toHex(h.finish()), v.digest) << v.input.size() << " bytes in pieces";
  }
}

TEST_P(Sha256Paths, LengthsAroundThePaddingBorder) {
  // 55, 56 and 64 bytes are where the length field moves to a block of its own; both
  // implementations must agree with each other on every length up to three blocks.
  std::string data;
  for (int i = 0; i < 200; ++i) data.push_back(static_cast<char>(i * 7 + 1));
  // The reference digests always come from the portable path. With the parameter false, the second
  // loop repeats that path and only shows that it gives the same result each time.
  Sha256::setAccelerated(false);
  std::vector<std::string> portable;
  for (std::size_t n = 0; n <= data.size(); ++n)
    portable.push_back(toHex(Sha256::of(data.substr(0, n))));
  Sha256::setAccelerated(GetParam());
  for (std::size_t n = 0; n <= data.size(); ++n) {
    EXPECT_EQ(toHex(Sha256::of(data.substr(0, n))), portable[n]) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(PortableAndAccelerated, Sha256Paths, ::testing::Values(false, true));

}  // namespace
}  // namespace qz::tools
