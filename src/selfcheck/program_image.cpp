/*
 * Holds the platform-free logic of the reference record: little-endian packing, where the image
 * word lies in an MZ or ELF file, the text export, and the 64-byte reserved block with its marker.
 * Files are read through a ReadAt callback or an in-memory span, so the same code serves an open
 * handle and a whole image in memory. imageWordPlaceOf picks the format: an ELF file whose entry
 * point leads to a word gets an offset and a placement, any other file gets the MZ arithmetic.
 * stampImage chains findBlocks, presentRecord and encodeBlock, then checks its work by recomputing
 * the record from the stamped copy.
 */
#include "selfcheck/program_image.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qz::selfref {

namespace {

std::uint16_t le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// The marker XOR-ed with kMarkerKey; kMarkerKey is read through a volatile so that the
// compiler cannot fold the decoded bytes back into one constant.
constexpr std::uint8_t kMarkerKey = 0xA5;
constexpr std::array<std::uint8_t, kMarkerSize> kEncodedMarker = {
    'Q' ^ kMarkerKey, 'Z' ^ kMarkerKey, 0xE0 ^ kMarkerKey, 'S' ^ kMarkerKey,
    'E' ^ kMarkerKey, 'L' ^ kMarkerKey, 'F' ^ kMarkerKey,  '-' ^ kMarkerKey,
    'R' ^ kMarkerKey, 'E' ^ kMarkerKey, 'F' ^ kMarkerKey,  0xB0 ^ kMarkerKey,
    'B' ^ kMarkerKey, 'L' ^ kMarkerKey, 'K' ^ kMarkerKey,  0x01 ^ kMarkerKey};

constexpr std::uint32_t kPtLoad = 1;
// Bounds the walk over program headers and keeps phnum x phentsize below 2^25, since 512 x 65535
// is under that.
constexpr std::uint16_t kMaxProgramHeaders = 512;

}  // namespace

HeaderWords headerWordsOf(const std::uint8_t* bytes) {
  HeaderWords w{};
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = le16(bytes + 2 * i);
  return w;
}

void headerBytesOf(const HeaderWords& words, std::uint8_t* out) {
  for (std::size_t i = 0; i < words.size(); ++i) put16(out + 2 * i, words[i]);
}

std::uint32_t mzImageWordOffset(std::uint16_t headerParagraphs) {
  // Paragraphs times 16 is where the code starts; the +1 skips its first byte, so 2 paragraphs
  // give offset 33.
  return static_cast<std::uint32_t>(headerParagraphs) * 16 + 1;
}

std::uint32_t mzSizeFromPages(std::uint16_t bytesInLastPage, std::uint16_t pages) {
  // A last-page count of 0 means every page is full: 3 pages give 1536 bytes, while 3 pages with
  // 100 in the last give 2 x 512 + 100 = 1124.
  if (bytesInLastPage == 0) return static_cast<std::uint32_t>(pages) * 512;
  // A header with a partial last page but no pages has no meaningful size: 0.
  if (pages == 0) return 0;
  return (static_cast<std::uint32_t>(pages) - 1) * 512 + bytesInLastPage;
}

bool isElfHeader(const HeaderWords& header) {
  // The bytes are read as little-endian words: 7F 45 give 0x457F and 4C 46 give 0x464C.
  return header[0] == 0x457F && header[1] == 0x464C;
}

namespace {

// The parts of an ELF header that lead to the image word. Every offset and size in the
// file is untrusted: each sum below is checked against the file's size before it is used,
// and none of them can wrap (the values compared are at most 2^32 apart from 64-bit limits).
struct ElfLayout {
  // True for the 64-bit layout (class byte 2), false for the 32-bit one (class byte 1).
  bool wide = false;
  std::uint64_t entry = 0;
  std::uint64_t phoff = 0;
  std::uint16_t phentsize = 0;
  std::uint16_t phnum = 0;
  std::uint16_t ehsize = 0;  // the header's own size as the format fixes it (52 or 64)
  std::uint16_t needed = 0;  // bytes of a program header that are read
};

std::optional<ElfLayout> elfLayoutOf(const ReadAt& read, std::uint32_t fileSize) {
  std::array<std::uint8_t, 64> eh{};
  // Only the 52 bytes of the smaller header are read first; the 64-bit header is read again whole
  // once its class is known.
  if (fileSize < 52 || !read(0, eh.data(), 52)) return std::nullopt;
  if (eh[0] != 0x7F || eh[1] != 'E' || eh[2] != 'L' || eh[3] != 'F') return std::nullopt;
  if (eh[5] != 1) return std::nullopt;  // little-endian only
  ElfLayout l;
  l.wide = eh[4] == 2;
  if (!l.wide && eh[4] != 1) return std::nullopt;
  if (l.wide && (fileSize < 64 || !read(0, eh.data(), 64))) return std::nullopt;
  l.ehsize = l.wide ? 64 : 52;
  // Entry, table offset, entry size and count sit at the fixed places of the ELF header for each
  // width.
  l.entry = l.wide ? le64(eh.data() + 24) : le32(eh.data() + 24);
  l.phoff = l.wide ? le64(eh.data() + 32) : le32(eh.data() + 28);
  l.phentsize = le16(eh.data() + (l.wide ? 54 : 42));
  l.phnum = le16(eh.data() + (l.wide ? 56 : 44));
  // The full size of one program header entry for the width, so a declared entry size below it is
  // refused.
  l.needed = l.wide ? 56 : 32;
  if (l.phentsize < l.needed || l.phnum == 0 || l.phnum > kMaxProgramHeaders) return std::nullopt;
  // The whole table lies inside the file (phnum x phentsize is below 2^25).
  const std::uint64_t table = static_cast<std::uint64_t>(l.phnum) * l.phentsize;
  // phoff is compared with the size first, so fileSize - phoff cannot underflow.
  if (l.phoff > fileSize || table > fileSize - l.phoff) return std::nullopt;
  return l;
}

}  // namespace

std::optional<std::uint32_t> elfImageWordOffset(const ReadAt& read, std::uint32_t fileSize) {
  const auto l = elfLayoutOf(read, fileSize);
  if (!l) return std::nullopt;
  std::array<std::uint8_t, 56> ph{};
  // Headers are walked in order and the first loadable segment holding the entry decides; if that
  // match leads outside the file, the search ends with nothing instead of trying later segments.
  for (std::uint16_t i = 0; i < l->phnum; ++i) {
    const std::uint64_t at = l->phoff + static_cast<std::uint64_t>(i) * l->phentsize;
    if (!read(static_cast<std::uint32_t>(at), ph.data(), l->needed)) return std::nullopt;
    if (le32(ph.data()) != kPtLoad) continue;
    const std::uint64_t offset = l->wide ? le64(ph.data() + 8) : le32(ph.data() + 4);
    const std::uint64_t vaddr = l->wide ? le64(ph.data() + 16) : le32(ph.data() + 8);
    const std::uint64_t filesz = l->wide ? le64(ph.data() + 32) : le32(ph.data() + 16);
    // The entry must lie in [vaddr, vaddr + filesz): vaddr 0x8048000, filesz 0x1000 and entry
    // 0x8048080 give intoSegment 0x80, and with a segment offset of 0 the word sits at 0x81.
    if (l->entry < vaddr || l->entry - vaddr >= filesz) continue;
    const std::uint64_t intoSegment = l->entry - vaddr;
    // The segment's start and the entry's place in it both lie in the file, so the sum
    // below stays far from wrapping, and the two bytes of the word are inside the file.
    if (offset >= fileSize || intoSegment >= fileSize) return std::nullopt;
    const std::uint64_t word = offset + intoSegment + 1;
    // Both bytes of the word must lie before the file's end, so word + 2 <= fileSize.
    if (word > fileSize || fileSize - word < 2) return std::nullopt;
    return static_cast<std::uint32_t>(word);
  }
  return std::nullopt;
}

ImageWordPlace imageWordPlaceOf(const HeaderWords& header, std::uint32_t fileSize,
                                const ReadAt& read) {
  ImageWordPlace place;
  // An ELF file whose headers do not lead to the word falls through to the MZ arithmetic and gets
  // no placement.
  if (isElfHeader(header)) {
    if (auto offset = elfImageWordOffset(read, fileSize)) {
      place.offset = *offset;
      place.placement = RecordPlacement{fileSize, *offset};
      return place;
    }
  }
  place.offset = mzImageWordOffset(header[4]);
  return place;
}

std::string exportText(const HeaderWords& header, std::uint16_t imageWord,
                       const std::optional<RecordPlacement>& placement) {
  // Header word i becomes b[i + 1], so the 14 header words fill b[1] to b[14] and the image word
  // is b[15].
  std::string text = "procedure Z;\r\nbegin\r\n";
  for (std::size_t i = 0; i < header.size(); ++i) {
    text += "b[" + std::to_string(i + 1) + "] := " + std::to_string(header[i]) + ";\r\n";
  }
  text += "b[15] := " + std::to_string(imageWord) + ";\r\n";
  if (placement) {
    text += "fileSize := " + std::to_string(placement->fileSize) + ";\r\n";
    text += "imageWordOffset := " + std::to_string(placement->imageWordOffset) + ";\r\n";
  }
  text += "end;\r\n";
  return text;
}

std::array<std::uint8_t, kMarkerSize> blockMarker() {
  static volatile std::uint8_t key = kMarkerKey;
  std::array<std::uint8_t, kMarkerSize> marker{};
  for (std::size_t i = 0; i < marker.size(); ++i) {
    marker[i] = static_cast<std::uint8_t>(kEncodedMarker[i] ^ key);
  }
  return marker;
}

BlockRecord decodeBlock(const std::uint8_t* block) {
  BlockRecord r;
  const std::uint8_t* p = block + kMarkerSize;
  // The 15 words take bytes 16 to 45, straight after the marker.
  for (std::size_t i = 0; i < r.words.size(); ++i) r.words[i] = le16(p + 2 * i);
  r.format = le32(block + 48);
  r.placement.fileSize = le32(block + 52);
  r.placement.imageWordOffset = le32(block + 56);
  return r;
}

void encodeBlock(const BlockRecord& record, std::uint8_t* block) {
  std::uint8_t* p = block + kMarkerSize;
  for (std::size_t i = 0; i < record.words.size(); ++i) put16(p + 2 * i, record.words[i]);
  // Bytes 46-47 and 60-63 are zeroed; the marker in bytes 0-15 is left as it is.
  put16(block + 46, 0);
  put32(block + 48, record.format);
  put32(block + 52, record.placement.fileSize);
  put32(block + 56, record.placement.imageWordOffset);
  put32(block + 60, 0);
}

std::vector<std::size_t> findBlocks(std::span<const std::uint8_t> file) {
  const auto marker = blockMarker();
  std::vector<std::size_t> found;
  if (file.size() < kBlockSize) return found;
  const std::uint8_t* const begin = file.data();
  // The final start that still leaves a whole block: in a 100-byte file the starts run from 0 to
  // 36.
  const std::uint8_t* const last = begin + (file.size() - kBlockSize);  // last possible start
  const std::uint8_t* p = begin;
  while (p <= last) {
    // memchr searches only possible starts for the marker's first byte; the 16-byte memcmp that
    // follows stays inside the file because a block is 64 bytes.
    const auto* hit = static_cast<const std::uint8_t*>(
        std::memchr(p, marker[0], static_cast<std::size_t>(last - p) + 1));
    if (hit == nullptr) break;
    if (std::memcmp(hit, marker.data(), marker.size()) == 0) {
      found.push_back(static_cast<std::size_t>(hit - begin));
    }
    // Searching resumes one byte after the hit, so overlapping occurrences are also counted.
    p = hit + 1;
  }
  return found;
}

std::optional<BlockRecord> stampedRecord(std::span<const std::uint8_t> file) {
  const auto blocks = findBlocks(file);
  // No marker or several markers give nothing, since then there is no single block to trust.
  if (blocks.size() != 1) return std::nullopt;
  return decodeBlock(file.data() + blocks.front());
}

std::optional<BlockRecord> presentRecord(std::span<const std::uint8_t> file) {
  // Offsets are 32-bit, so a larger image is refused along with one too short for a header.
  if (file.size() < kHeaderBytes || file.size() > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  const auto size = static_cast<std::uint32_t>(file.size());
  const HeaderWords header = headerWordsOf(file.data());
  if (!isElfHeader(header)) return std::nullopt;
  const ReadAt read = [&](std::uint32_t offset, std::uint8_t* out, std::uint32_t n) {
    // The sum is taken in 64 bits so that offset + n cannot wrap past the check.
    if (static_cast<std::uint64_t>(offset) + n > file.size()) return false;
    std::copy_n(file.data() + offset, n, out);
    return true;
  };
  const ImageWordPlace place = imageWordPlaceOf(header, size, read);
  // Only an ELF file whose entry point leads to the word has a record.
  if (!place.placement) return std::nullopt;
  BlockRecord r;
  std::copy(header.begin(), header.end(), r.words.begin());
  // elfImageWordOffset has already made sure both bytes at place.offset lie in the file.
  r.words[14] = le16(file.data() + place.offset);
  r.format = kFormatPlacement;
  r.placement = *place.placement;
  return r;
}

std::string stampImage(std::vector<std::uint8_t>& file) {
  const auto blocks = findBlocks(file);
  if (blocks.empty()) return "no reserved reference block found";
  if (blocks.size() > 1) return "the reference block marker occurs more than once";
  const auto record = presentRecord(file);
  if (!record) return "not a little-endian ELF executable with an entry point in a loaded segment";
  const std::size_t at = blocks.front();
  // Half-open ranges [from, from + size) and [at, at + 64) meet: a block at 100 and a 64-byte
  // header give 0 < 164 but not 100 < 64, so no overlap.
  const auto overlaps = [at](std::uint64_t from, std::uint64_t size) {
    return from < at + kBlockSize && at < from + size;
  };
  const ReadAt read = [&](std::uint32_t offset, std::uint8_t* out, std::uint32_t n) {
    if (static_cast<std::uint64_t>(offset) + n > file.size()) return false;
    std::copy_n(file.data() + offset, n, out);
    return true;
  };
  // presentRecord succeeded, so the layout reads and the file's size fits 32 bits.
  const auto layout = elfLayoutOf(read, static_cast<std::uint32_t>(file.size()));
  // Cannot fail once presentRecord succeeded, but its layout is needed for the overlap checks.
  if (!layout) return "not a little-endian ELF executable with an entry point in a loaded segment";
  if (overlaps(0, layout->ehsize)) return "the reference block overlaps the header";
  if (overlaps(layout->phoff, static_cast<std::uint64_t>(layout->phnum) * layout->phentsize)) {
    return "the reference block overlaps the program headers";
  }
  if (overlaps(record->placement.imageWordOffset, 2)) {
    return "the reference block overlaps the image word";
  }
  // Whatever else the block may touch: the stamped file must still give the same record.
  std::vector<std::uint8_t> stamped = file;
  // The block is written into a copy, so the caller's file stays untouched on every failure.
  encodeBlock(*record, stamped.data() + at);
  const auto after = presentRecord(stamped);
  // Any difference means the block covers bytes the record depends on, beyond the header, the
  // program headers and the image word checked above.
  if (!after || after->words != record->words ||
      after->placement.fileSize != record->placement.fileSize ||
      after->placement.imageWordOffset != record->placement.imageWordOffset) {
    return "stamping the reference block would change the file's own record";
  }
  // The stamped copy replaces the file only after every check has passed.
  file.swap(stamped);
  return {};
}

}  // namespace qz::selfref
