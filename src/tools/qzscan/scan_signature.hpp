#pragma once
// The scanner's signatures: named byte patterns with wildcards, an optional place where
// the pattern must start, and an optional recipe that removes what the pattern finds.
//
// One signature per line of the definitions text, fields separated by "|":
//   NAME | WHERE | PATTERN [| RECIPE]
// WHERE:   "any" (anywhere in the file), "@N" (at file offset N), "EP" or "EP+N"/"EP-N"
//          (at the program's entry point: the CS:IP of an MZ executable, the target of
//          the jump a COM program starts with, otherwise offset 0).
// PATTERN: hex bytes ("4D 5A" or "4D5A"), "??" for any byte, "{N}" for N bytes of any
//          value, "{N-M}" for N to M bytes of any value, and "text" in double quotes for
//          its bytes.
// RECIPE:  steps joined by ",", offsets counted from where the pattern starts:
//          "copy OFF LEN"   the LEN bytes found at OFF go back to the start of the file;
//          "cut OFF LEN"    the LEN bytes at OFF are taken out of the file;
//          "truncate OFF"   the file ends at OFF.
// Lines that start with ";" or "#" and empty lines are comments.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::tools::qzscan {

// One byte of a pattern: a byte b fits when (b & mask) == value, and, for a slot with a
// set (index into Signature::sets), when b is in that set too. mask 0 takes any byte,
// F0h or 0Fh one nibble.
struct Slot {
  std::uint8_t value = 0;
  std::uint8_t mask = 0xFF;
  std::int32_t set = -1;

  bool exact() const { return mask == 0xFF && set < 0; }
};

// A run of byte slots, placed a variable distance (gapMin to gapMax bytes) after the
// previous fragment; the first fragment has no gap. An open gap (gapMin bytes or more)
// starts a new part of the pattern, which may lie anywhere further on.
struct Fragment {
  std::vector<Slot> slots;
  std::uint32_t gapMin = 0;
  std::uint32_t gapMax = 0;
  bool openGap = false;
};

// 256 bits: the bytes a slot with a set accepts.
struct ByteSet {
  std::uint64_t bits[4] = {0, 0, 0, 0};
  bool has(std::uint8_t b) const { return (bits[b >> 6] >> (b & 63)) & 1; }
  void add(std::uint8_t b) { bits[b >> 6] |= std::uint64_t{1} << (b & 63); }
};

// Where a pattern must start: anywhere; at a file offset; at the program's entry point
// plus offset; or offset bytes before the end of the file. With a shift the start may lie
// up to shift bytes after that place.
enum class Where : std::uint8_t { Anywhere, Offset, EntryPoint, EndOfFile };

struct Position {
  Where where = Where::Anywhere;
  std::int64_t offset = 0;
  std::uint32_t shift = 0;
};

struct RecipeStep {
  enum class Kind { Copy, Cut, Truncate } kind = Kind::Truncate;
  std::int64_t offset = 0;
  std::uint32_t length = 0;
};

struct Signature {
  std::string name;
  Position position;
  std::vector<Fragment> fragments;
  std::vector<RecipeStep> recipe;
  std::vector<ByteSet> sets;
};

// Limits that keep one match cheap: every part of a pattern (the bytes between open gaps)
// needs a run of kMinAnchor exact bytes and reaches over at most kMaxSpan bytes.
inline constexpr std::size_t kMinAnchor = 4;
inline constexpr std::size_t kMaxSpan = 65536;

// Checks the limits above; the reason in error when the pattern breaks one.
bool checkPatternLimits(const std::vector<Fragment>& fragments, std::string& error);

// Parses one definitions line; nothing (with the reason in error) when it is not valid.
// A comment or empty line gives nothing and leaves error empty.
std::optional<Signature> parseSignatureLine(std::string_view line, std::string& error);

struct DefinitionError {
  std::size_t line = 0;
  std::string message;
};

// Parses a whole definitions text; valid lines become signatures, the others errors.
std::vector<Signature> parseDefinitions(std::string_view text,
                                        std::vector<DefinitionError>& errors);

// The signatures built into the scanner: the standard anti-virus test file and the demo
// machine's sample infections.
std::vector<Signature> builtinSignatures();

// The standard anti-virus test string.
std::string_view eicarTestString();

}  // namespace qz::tools::qzscan
