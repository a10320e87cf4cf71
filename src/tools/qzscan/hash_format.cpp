/*
 * Parses one line of an .hdb or .hsb file into a HashSignature. The line is trimmed and split at
 * colons into three to five fields, and the hash's length together with the file type picks the
 * kind. The hex, size, name and levels are then checked in that order, and the first fault gives
 * its message.
 */
#include "tools/qzscan/hash_format.hpp"

#include <charconv>
#include <vector>

namespace qz::tools::qzscan {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::size_t digestBytes(HashKind kind) {
  switch (kind) {
    case HashKind::Md5:
      return 16;
    case HashKind::Sha1:
      return 20;
    case HashKind::Sha256:
      return 32;
  }
  return 0;
}

LineResult parseHashLine(std::string_view line, bool shaFile, HashSignature& sig,
                         std::string& error) {
  error.clear();
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  // A blank or all-space line is Nothing, not an error.
  if (line.empty()) return LineResult::Nothing;
  std::vector<std::string_view> f;
  // Every colon starts a field: "x:*:N:" has four fields, the last one empty, so MinLevel is empty
  // and gives no bound.
  for (std::size_t start = 0;;) {
    const std::size_t at = line.find(':', start);
    f.push_back(line.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  if (f.size() < 3 || f.size() > 5) {
    error = std::string("expected ") + (shaFile ? "SHA1 or SHA256" : "MD5") +
            ":FileSize:Name[:MinLevel[:MaxLevel]]";
    return LineResult::Error;
  }
  sig = HashSignature{};
  const std::string_view hex = f[0];
  // The length must match the file type: a 40-digit hash in an .hdb file is an error.
  if (hex.size() == 32 && !shaFile) {
    sig.kind = HashKind::Md5;
  } else if (hex.size() == 40 && shaFile) {
    sig.kind = HashKind::Sha1;
  } else if (hex.size() == 64 && shaFile) {
    sig.kind = HashKind::Sha256;
  } else {
    error = shaFile ? "an .hsb line starts with a SHA-1 (40 hex digits) or SHA-256 (64) hash"
                    : "an .hdb line starts with an MD5 hash (32 hex digits)";
    return LineResult::Error;
  }
  // The length checks above make the digit count even, so hex[i + 1] is always in range.
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hexValue(hex[i]), lo = hexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) {
      error = "bad hex digit in hash \"" + std::string(hex) + "\"";
      return LineResult::Error;
    }
    sig.digest[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  if (f[1] == "*") {
    sig.anySize = true;
  } else {
    // from_chars into the 64-bit size accepts only digits: "12k" and "-1" both fail.
    auto [end, ec] = std::from_chars(f[1].data(), f[1].data() + f[1].size(), sig.size);
    if (f[1].empty() || ec != std::errc() || end != f[1].data() + f[1].size()) {
      error = "bad file size \"" + std::string(f[1]) + "\" (bytes, or *)";
      return LineResult::Error;
    }
  }
  if (f[2].empty()) {
    error = "empty signature name";
    return LineResult::Error;
  }
  sig.name = std::string(f[2]);
  bool fits = true;
  if (!levelFits(f.size() > 3 ? f[3] : "", f.size() > 4 ? f[4] : "", fits, error)) {
    return LineResult::Error;
  }
  // Skipped means a valid line whose level range leaves this program out.
  return fits ? LineResult::Signature : LineResult::Skipped;
}

}  // namespace qz::tools::qzscan
