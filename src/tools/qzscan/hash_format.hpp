#pragma once
// Whole-file hash signatures in the text formats many scanners' users keep:
//
//   .hdb   MD5:FileSize:Name[:MinLevel[:MaxLevel]]
//   .hsb   SHA1:FileSize:Name[:MinLevel[:MaxLevel]]  or  SHA256:FileSize:Name[:...]
//
// The hash in hex (32, 40 or 64 digits, either case); FileSize the file's exact size in
// bytes, or "*" for any size. A file matches when its size fits and the hash of its whole
// contents is the one given. MinLevel/MaxLevel as in .ndb files (ndb_format.hpp).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/qzscan/ndb_format.hpp"

namespace qz::tools::qzscan {

enum class HashKind : std::uint8_t { Md5, Sha1, Sha256 };
inline constexpr std::size_t kHashKinds = 3;

std::size_t digestBytes(HashKind kind);

struct HashSignature {
  std::string name;
  HashKind kind = HashKind::Md5;
  std::array<std::uint8_t, 32> digest{};  // the first digestBytes(kind) bytes count
  bool anySize = false;
  std::uint64_t size = 0;
};

// One line of an .hdb file (shaFile false: MD5 only) or an .hsb file (shaFile true: SHA-1
// or SHA-256).
LineResult parseHashLine(std::string_view line, bool shaFile, HashSignature& sig,
                         std::string& error);

}  // namespace qz::tools::qzscan
