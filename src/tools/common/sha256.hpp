#pragma once
// SHA-256 (FIPS 180-4), fed in pieces. Uses the processor's SHA instructions when it has
// them and a portable version otherwise; both give the same digests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz::tools {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256() { reset(); }
  void reset();
  void update(const void* data, std::size_t size);
  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
  Sha256Digest finish();  // the object must be reset before it is used again

  static Sha256Digest of(std::string_view bytes);
  // Turns the processor's SHA instructions off (or back on where present), for comparison.
  static void setAccelerated(bool on);

 private:
  void blocks(const std::uint8_t* data, std::size_t count);
  std::array<std::uint32_t, 8> state_{};
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

// Lower-case hexadecimal text of a digest.
std::string toHex(const Sha256Digest& digest);

}  // namespace qz::tools
