/*
 * Hashes a file's data with nettle as it is read. The contexts are allocated only when some kind
 * is asked for; update feeds each block to every wanted hash, and digest finishes one hash into a
 * 32-byte array.
 */
#include "tools/qzscan/file_digest.hpp"

#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

namespace qz::tools::qzscan {

struct FileDigest::Contexts {
  md5_ctx md5;
  sha1_ctx sha1;
  sha256_ctx sha256;
};

FileDigest::FileDigest(unsigned kinds) : kinds_(kinds) {
  if (!kinds_) return;
  // All three contexts are set up, but update and digest touch only the wanted ones.
  contexts_ = std::make_unique<Contexts>();
  md5_init(&contexts_->md5);
  sha1_init(&contexts_->sha1);
  sha256_init(&contexts_->sha256);
}

FileDigest::~FileDigest() = default;

void FileDigest::update(const std::uint8_t* data, std::size_t n) {
  if (wants(HashKind::Md5)) md5_update(&contexts_->md5, n, data);
  if (wants(HashKind::Sha1)) sha1_update(&contexts_->sha1, n, data);
  if (wants(HashKind::Sha256)) sha256_update(&contexts_->sha256, n, data);
}

std::array<std::uint8_t, 32> FileDigest::digest(HashKind kind) {
  std::array<std::uint8_t, 32> out{};
  // An unwanted kind gives 32 zero bytes, and the bytes past a shorter digest also stay zero.
  if (!wants(kind)) return out;
  switch (kind) {
    case HashKind::Md5:
      md5_digest(&contexts_->md5, MD5_DIGEST_SIZE, out.data());
      break;
    case HashKind::Sha1:
      sha1_digest(&contexts_->sha1, SHA1_DIGEST_SIZE, out.data());
      break;
    case HashKind::Sha256:
      sha256_digest(&contexts_->sha256, SHA256_DIGEST_SIZE, out.data());
      break;
  }
  return out;
}

}  // namespace qz::tools::qzscan
