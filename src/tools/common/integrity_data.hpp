#pragma once
// What the integrity checker keeps about each program in a directory's signatures file:
// name, size, DOS date and time, a SHA-256 digest of the content, and recovery data (for
// MZ executables the 28-byte header and the image word, for other programs their first
// bytes). The file ends in a SHA-256 of everything before it, so any damage or edit is
// found and the file is then not trusted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos.hpp"
#include "tools/common/sha256.hpp"

namespace qz::tools {

inline constexpr std::size_t kMzHeaderBytes = 28;
inline constexpr std::size_t kPlainRecoveryBytes = 64;

struct ProgramRecord {
  std::string name;  // DOS name as listed ("FORMAT.COM")
  std::uint32_t size = 0;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  Sha256Digest digest{};
  bool mz = false;
  // MZ: the 28 header bytes and the two bytes of the image word; otherwise the first
  // min(size, 64) bytes.
  std::string recovery;

  bool operator==(const ProgramRecord&) const = default;
};

// Programs are the files with these extensions.
bool isProgramName(std::string_view name);

// The file offset of the image word of an MZ header (header paragraphs x 16 + 1).
std::uint32_t imageWordOffset(std::string_view header);
// Whether bytes start with an MZ signature ("MZ" or "ZM") and hold a whole header.
bool looksLikeMz(std::string_view bytes);

// Builds a record by reading the file once through the DOS services, in blocks.
std::uint16_t recordFromFile(platform::Dos& dos, std::string_view path,
                             const platform::DosFindEntry& entry, ProgramRecord& record);

// The digest of a whole file read in blocks (and its size); DOS error code or 0.
std::uint16_t digestOfFile(platform::Dos& dos, std::string_view path, Sha256Digest& digest,
                           std::uint64_t& size);

std::string encodeSignatures(const std::vector<ProgramRecord>& records);

enum class SignatureLoad { Ok, Missing, Unreadable, Damaged };
SignatureLoad decodeSignatures(std::string_view bytes, std::vector<ProgramRecord>& records);
SignatureLoad loadSignatures(platform::Dos& dos, std::string_view path,
                             std::vector<ProgramRecord>& records);

// The record of a name in a list (names compare without regard to case).
const ProgramRecord* findRecord(const std::vector<ProgramRecord>& records, std::string_view name);

// The records of a signatures file found by a hash of their upper-case names, for a
// directory of many programs. The records must outlive the index.
class RecordIndex {
 public:
  explicit RecordIndex(const std::vector<ProgramRecord>& records);
  // The record of a name (without regard to case), or nothing.
  const ProgramRecord* find(std::string_view name) const;

 private:
  std::unordered_map<std::string, const ProgramRecord*> byName_;
};

}  // namespace qz::tools
