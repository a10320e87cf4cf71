#pragma once
// MD5, SHA-1 and SHA-256 of a file's contents as they are read, each only when asked for
// (the hashes come from the nettle library).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tools/qzscan/hash_format.hpp"

namespace qz::tools::qzscan {

class FileDigest {
 public:
  // kinds: bit (1 << HashKind) for every hash wanted.
  explicit FileDigest(unsigned kinds);
  ~FileDigest();
  FileDigest(const FileDigest&) = delete;
  FileDigest& operator=(const FileDigest&) = delete;

  bool wants(HashKind kind) const { return kinds_ & (1u << static_cast<unsigned>(kind)); }
  void update(const std::uint8_t* data, std::size_t n);
  // The digest of everything updated (once, at the end).
  std::array<std::uint8_t, 32> digest(HashKind kind);

 private:
  struct Contexts;
  unsigned kinds_;
  std::unique_ptr<Contexts> contexts_;
};

}  // namespace qz::tools::qzscan
