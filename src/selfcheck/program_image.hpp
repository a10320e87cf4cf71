#pragma once
// The program file's reference values, apart from how the file is read: the MZ
// arithmetic, the placement of an ELF program file, the text of the maintenance export,
// and the reserved block that the build stamps into the finished executable. Nothing here
// touches the platform or the host, so the stamping tool shares this code with the shell.
// reference_record.md beside this file explains the mapping.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/self_check_state.hpp"

namespace qz::selfref {

inline constexpr std::uint32_t kHeaderBytes = 28;
using HeaderWords = std::array<std::uint16_t, 14>;
using ReferenceWords = std::array<std::uint16_t, 15>;

// Reads n bytes at a file offset; false when fewer than n bytes could be read.
using ReadAt = std::function<bool(std::uint32_t offset, std::uint8_t* out, std::uint32_t n)>;

HeaderWords headerWordsOf(const std::uint8_t* bytes);             // 28 bytes, little-endian words
void headerBytesOf(const HeaderWords& words, std::uint8_t* out);  // 28 bytes

// MZ: the image word sits at header paragraphs x 16 + 1; the size comes from the pages.
std::uint32_t mzImageWordOffset(std::uint16_t headerParagraphs);
std::uint32_t mzSizeFromPages(std::uint16_t bytesInLastPage, std::uint16_t pages);

// The first four bytes are 7F 'E' 'L' 'F'.
bool isElfHeader(const HeaderWords& header);

// ELF: the image word is bytes 1 and 2 of the code at the entry point. Gives its file
// offset, or nothing when the ELF header or program headers do not lead to it.
std::optional<std::uint32_t> elfImageWordOffset(const ReadAt& read, std::uint32_t fileSize);

// Where the image word of a file sits in its present state, and for an ELF file the
// placement a reference record of it carries.
struct ImageWordPlace {
  std::uint32_t offset = 0;
  std::optional<RecordPlacement> placement;
};
ImageWordPlace imageWordPlaceOf(const HeaderWords& header, std::uint32_t fileSize,
                                const ReadAt& read);

// The maintenance export: the routine Z with the given values, lines ending in CR LF.
// A placement adds its two values as two more assignments before "end;".
std::string exportText(const HeaderWords& header, std::uint16_t imageWord,
                       const std::optional<RecordPlacement>& placement);

// --- The reserved block ------------------------------------------------------------------
// 64 bytes: a 16-byte marker, the 15 reference words, the format, the file size and the
// image word's offset (all little-endian). The program keeps it in its read-only data; the
// stamping tool finds it in the linked file by its marker and fills it in.
inline constexpr std::size_t kBlockSize = 64;
inline constexpr std::size_t kMarkerSize = 16;
inline constexpr std::uint32_t kFormatUnstamped = 0;
inline constexpr std::uint32_t kFormatPlacement = 1;

// The marker, put together at run time so that the code that looks for it does not hold
// a second copy of it in the program file.
std::array<std::uint8_t, kMarkerSize> blockMarker();

struct BlockRecord {
  ReferenceWords words{};
  std::uint32_t format = kFormatUnstamped;
  RecordPlacement placement;
};

BlockRecord decodeBlock(const std::uint8_t* block);                // kBlockSize bytes
void encodeBlock(const BlockRecord& record, std::uint8_t* block);  // keeps the marker

// Offsets of every marker in a file image.
std::vector<std::size_t> findBlocks(std::span<const std::uint8_t> file);

// The record stamped into a file image holding exactly one block.
std::optional<BlockRecord> stampedRecord(std::span<const std::uint8_t> file);

// The record of an ELF file image in its present state (what its export would say).
std::optional<BlockRecord> presentRecord(std::span<const std::uint8_t> file);

// Writes the present record into the one block of an ELF file image. Stamping changes
// neither the header, nor the size, nor the image word, so the stamped image matches its
// own record. Returns an empty text on success, otherwise the reason.
std::string stampImage(std::vector<std::uint8_t>& file);

}  // namespace qz::selfref
