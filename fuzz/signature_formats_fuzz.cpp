// The scanner's .ndb, .hdb and .hsb signature files: the input is written as one file of
// each kind beside the program, and the loader must give exactly the signatures that
// parsing the input line by line gives, counted per file, with at most the listed number
// of bad lines named. Every body signature keeps the structural promises of a pattern
// (signature_checks.hpp) and is the same whether parsed into a fresh signature or into
// one reused from the line before; every hash signature holds the digest its line starts
// with, is of its file's kinds, and is found again by its digest and size.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "fuzz_drive.hpp"
#include "signature_checks.hpp"
#include "tools/qzscan/hash_format.hpp"
#include "tools/qzscan/ndb_format.hpp"
#include "tools/qzscan/signature_files.hpp"

namespace {

using qz::fuzz::check;
using namespace qz::tools::qzscan;

// Two signatures match only when neither has a recipe, so any signature with a recipe is never
// equal even to itself. Otherwise name, position and every fragment's gaps and slots must agree,
// and a slot's set is compared by its bits rather than its index.
bool sameSignature(const Signature& a, const Signature& b) {
  if (a.name != b.name || a.position.where != b.position.where ||
      a.position.offset != b.position.offset || a.position.shift != b.position.shift ||
      a.fragments.size() != b.fragments.size() || a.sets.size() != b.sets.size() ||
      !a.recipe.empty() || !b.recipe.empty())
    return false;
  for (std::size_t f = 0; f < a.fragments.size(); ++f) {
    const Fragment& x = a.fragments[f];
    const Fragment& y = b.fragments[f];
    if (x.gapMin != y.gapMin || x.gapMax != y.gapMax || x.openGap != y.openGap ||
        x.slots.size() != y.slots.size())
      return false;
    for (std::size_t i = 0; i < x.slots.size(); ++i) {
      const Slot& s = x.slots[i];
      const Slot& t = y.slots[i];
      // The set indices may differ between the two signatures: set 0 in one and set 2 in the other
      // still match when the bits are equal.
      if (s.value != t.value || s.mask != t.mask || (s.set < 0) != (t.set < 0)) return false;
      if (s.set >= 0 && !std::equal(std::begin(a.sets[static_cast<std::size_t>(s.set)].bits),
                                    std::end(a.sets[static_cast<std::size_t>(s.set)].bits),
                                    std::begin(b.sets[static_cast<std::size_t>(t.set)].bits)))
        return false;
    }
  }
  return true;
}

// The input's lines as the loader cuts them: at line feeds, one carriage return dropped.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  // An empty input gives no lines, and a final line feed adds no empty last line. "a\r\nb\n" gives
  // "a" then "b", while "a\n\n" gives "a" and "". Only one carriage return goes, so "a\r\r" keeps
  // "a\r".
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string hexOf(const std::uint8_t* bytes, std::size_t n) {
  // Two lowercase digits per byte, high nibble first: 0x3F gives "3f".
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += kDigits[bytes[i] >> 4];
    s += kDigits[bytes[i] & 15];
  }
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // Each char is cast to unsigned char first, since std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Expected {
  std::vector<Signature> bodies;
  std::vector<HashSignature> hdb;
  std::vector<HashSignature> hsb;
  std::size_t badNdb = 0, badHdb = 0, badHsb = 0;
};

Expected parseLines(const std::vector<std::string_view>& lines) {
  Expected want;
  // Kept across lines, so parseNdbLine must give the same result whatever an earlier line, even a
  // refused one, left in it.
  Signature reused;
  // Shared by every call, so each call must leave it empty unless it refuses the line, or the
  // check below fails on a stale message.
  std::string error;
  for (std::string_view line : lines) {
    Signature fresh;
    const LineResult a = parseNdbLine(line, fresh, error);
    check((a == LineResult::Error) == !error.empty(), "a refused .ndb line without a reason");
    const LineResult b = parseNdbLine(line, reused, error);
    check(a == b, "a reused signature changes whether an .ndb line parses");
    if (a == LineResult::Signature) {
      check(sameSignature(fresh, reused), "a reused signature changes what an .ndb line gives");
      check(fresh.name.find(':') == std::string::npos, "signature name holds a separator");
      qz::fuzz::checkSignature(fresh);
      want.bodies.push_back(std::move(fresh));
    }
    // Any result other than Signature or Error counts as neither a signature nor a bad line.
    want.badNdb += a == LineResult::Error;

    // false is the .hdb reading of the line, true the .hsb reading; the same line is read both
    // ways because the same text goes into both files.
    for (const bool sha : {false, true}) {
      HashSignature h;
      const LineResult r = parseHashLine(line, sha, h, error);
      check((r == LineResult::Error) == !error.empty(), "a refused hash line without a reason");
      (sha ? want.badHsb : want.badHdb) += r == LineResult::Error;
      if (r != LineResult::Signature) continue;
      // An .hdb line may give only MD5, an .hsb line any kind but MD5.
      check(sha ? h.kind != HashKind::Md5 : h.kind == HashKind::Md5, "hash of another file's kind");
      const std::size_t n = digestBytes(h.kind);
      // Only the first digestBytes(kind) bytes carry the hash; every byte after them must be zero.
      check(std::all_of(h.digest.begin() + static_cast<std::ptrdiff_t>(n), h.digest.end(),
                        [](std::uint8_t b) { return b == 0; }),
            "digest bytes past the hash's length");
      // Leading spaces are skipped and the line lowercased to compare with hexOf's lowercase
      // digits. A 16-byte MD5 compares the first 32 characters.
      const std::string hex = lower(line.substr(line.find_first_not_of(' ')));
      check(hex.compare(0, 2 * n, hexOf(h.digest.data(), n)) == 0,
            "digest is not the hash the line starts with");
      (sha ? want.hsb : want.hdb).push_back(h);
    }
  }
  return want;
}

// Counts the messages that begin with the file's path followed by " line "; rfind at position 0 is
// a prefix test.
std::size_t listedBadLines(const std::vector<std::string>& messages, std::string_view file) {
  return static_cast<std::size_t>(
      std::count_if(messages.begin(), messages.end(),
                    [&](const auto& m) { return m.rfind(std::string(file) + " line ", 0) == 0; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Inputs over 8192 bytes are skipped. The same text becomes all three files, so each loader
  // reads it with its own parser.
  if (size > 8192) return 0;
  const std::string_view text = qz::fuzz::textOf(data, size);
  auto& drive = qz::fuzz::FuzzDrive::get();
  drive.put("SIGS/FUZZ.NDB", text);
  drive.put("SIGS/FUZZ.HDB", text);
  drive.put("SIGS/FUZZ.HSB", text);

  const Expected want = parseLines(linesOf(text));
  LoadedSignatures loaded = loadSignatureFiles(drive.dos(), "C:\\SIGS\\");
  loaded.table.shrink();
  const std::size_t builtin = builtinSignatures().size();
  // Four sources in this order: the built-in signatures, then the .ndb, .hdb and .hsb files.
  check(loaded.sources.size() == 4, "a signature file not read");
  check(loaded.sources[0].count == builtin, "built-in signatures miscounted");
  check(loaded.sources[1].count == want.bodies.size(), ".ndb signatures miscounted");
  check(loaded.sources[2].count == want.hdb.size(), ".hdb signatures miscounted");
  check(loaded.sources[3].count == want.hsb.size(), ".hsb signatures miscounted");
  check(loaded.table.size() == builtin + want.bodies.size() + want.hdb.size() + want.hsb.size(),
        "table holds other signatures than the files");
  // Each file lists its bad lines only up to kMaxListedBadLines: all of them when there are fewer,
  // exactly the cap when there are more.
  check(listedBadLines(loaded.messages, "C:\\SIGS\\FUZZ.NDB") ==
                std::min(want.badNdb, kMaxListedBadLines) &&
            listedBadLines(loaded.messages, "C:\\SIGS\\FUZZ.HDB") ==
                std::min(want.badHdb, kMaxListedBadLines) &&
            listedBadLines(loaded.messages, "C:\\SIGS\\FUZZ.HSB") ==
                std::min(want.badHsb, kMaxListedBadLines),
        "bad lines listed other than as parsed");

  const SignatureTable& table = loaded.table;
  std::size_t unit = 0;
  // Units are filed in signature order, so the position is moved past every part of each built-in
  // signature before the .ndb signatures' first unit.
  for (std::size_t i = 0; i < builtin; ++i) unit += table.parts(i);
  for (std::size_t i = 0; i < want.bodies.size(); ++i) {
    check(table.name(builtin + i) == want.bodies[i].name, "name changed in the table");
    qz::fuzz::checkUnits(table, builtin + i, want.bodies[i], unit);
  }
  // No units are left after the body signatures, so the hash signatures add none.
  check(unit == table.units().size(), "table holds parts of no pattern");

  // Hash signatures follow the body signatures in the table, those from .hdb before those from
  // .hsb.
  std::size_t index = builtin + want.bodies.size();
  std::vector<std::uint32_t> found;
  for (const auto* hashes : {&want.hdb, &want.hsb}) {
    for (const HashSignature& h : *hashes) {
      check(table.name(index) == h.name, "hash signature's name changed in the table");
      // A signature that takes any size is looked up at a size one more than its stored one, so
      // the lookup must not depend on that size.
      const std::uint64_t fileSize = h.anySize ? h.size + 1 : h.size;
      // The result is a mask with one bit per HashKind value; the signature's own kind must be
      // among those hashed for that size.
      check(table.hashKindsFor(fileSize) & (1u << static_cast<unsigned>(h.kind)),
            "a file of the hash's size would not be hashed");
      found.clear();
      table.hashMatches(h.kind, h.digest, fileSize, found);
      // Several lines may carry the same digest, so only the presence of this signature's index
      // among the matches is required.
      check(std::find(found.begin(), found.end(), index) != found.end(),
            "hash signature not found by its digest");
      ++index;
    }
  }
  return 0;
}
