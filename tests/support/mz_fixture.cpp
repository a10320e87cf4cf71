/*
 * Builds an MZ executable in memory: a 14-word little-endian header (two 16-byte paragraphs, so 32
 * bytes), with a patterned image after it. It returns, beside the bytes, the header words and one
 * image word as the reference record.
 */
#include "support/mz_fixture.hpp"

namespace qz::test {

MzFixture makeMzFixture(std::size_t size, std::uint8_t seed) {
  MzFixture f;
  f.bytes.assign(size, '\0');
  // For 1024 bytes this gives 0 bytes on the last page and 2 pages; for 1040 it gives 16 and 3.
  const std::uint16_t lastPage = static_cast<std::uint16_t>(size % 512);
  const std::uint16_t pages = static_cast<std::uint16_t>((size + 511) / 512);
  const std::array<std::uint16_t, 14> header = {0x5A4D, lastPage, pages, 0, 2, 0x0010, 0xFFFF,
                                                0x0000, 0x0100,   0,     0, 0, 0x001C, 0};
  for (std::size_t i = 0; i < header.size(); ++i) {
    f.bytes[2 * i] = static_cast<char>(header[i] & 0xFF);
    f.bytes[2 * i + 1] = static_cast<char>(header[i] >> 8);
  }
  for (std::size_t i = 32; i < size; ++i) f.bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  for (std::size_t i = 0; i < 14; ++i) f.reference[i] = header[i];
  const auto lo = static_cast<std::uint8_t>(f.bytes[33]);
  const auto hi = static_cast<std::uint8_t>(f.bytes[34]);
  // The image word is read little-endian from bytes 33 and 34; with seed 3 these are 234 and 241,
  // so the word is 0xF1EA.
  f.reference[14] = static_cast<std::uint16_t>(lo | (hi << 8));
  return f;
}

}  // namespace qz::test
