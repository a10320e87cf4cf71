#pragma once
// The signatures of a run: the built-in ones, then those of the files beside the program:
// QZSCAN.DEF (this scanner's own format, scan_signature.hpp), every *.NDB (body
// signatures, ndb_format.hpp), every *.HDB and *.HSB (whole-file hashes, hash_format.hpp).
// Files are read a block at a time, so a large set never sits in memory twice.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"
#include "tools/qzscan/signature_table.hpp"

namespace qz::tools::qzscan {

struct SignatureSource {
  std::string file;  // the DOS name, or "built in"
  std::size_t count = 0;
};

struct LoadedSignatures {
  SignatureTable table;
  std::vector<SignatureSource> sources;
  // Files that cannot be read, bad lines (file and line number), lines skipped.
  std::vector<std::string> messages;
};

// Bad lines listed per file; the rest are counted.
inline constexpr std::size_t kMaxListedBadLines = 20;

LoadedSignatures loadSignatureFiles(platform::Dos& dos, std::string_view programDir);

// Calls onLine(number, line) for every line of a file, without its end of line; stops
// when onLine returns false. DOS error code or 0.
std::uint16_t forEachLine(platform::Dos& dos, std::string_view path,
                          const std::function<bool(std::size_t, std::string_view)>& onLine);

// "Signatures: N (3 built in, 20000 from BENCH.NDB, ...)" broken into lines of at most
// width characters.
std::vector<std::string> signatureCountLines(const std::vector<SignatureSource>& sources,
                                             std::size_t width = 75);

}  // namespace qz::tools::qzscan
