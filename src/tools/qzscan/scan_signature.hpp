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

struct Slot {
  std::uint8_t value = 0;
  bool any = false;
};

// A run of byte slots, placed a variable distance (gapMin to gapMax bytes) after the
// previous fragment; the first fragment has no gap.
struct Fragment {
  std::vector<Slot> slots;
  std::uint32_t gapMin = 0;
  std::uint32_t gapMax = 0;
};

enum class Where { Anywhere, Offset, EntryPoint };

struct Position {
  Where where = Where::Anywhere;
  std::int64_t offset = 0;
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

  // The longest run of exact bytes, which the multi-pattern search looks for.
  std::size_t anchorFragment = 0;
  std::size_t anchorOffset = 0;  // within its fragment
  std::string anchor;
  // Most bytes the pattern can reach before the anchor starts and from the anchor's start on.
  std::size_t maxBefore = 0;
  std::size_t maxAfter = 0;
};

// Limits that keep one match cheap.
inline constexpr std::size_t kMinAnchor = 4;
inline constexpr std::size_t kMaxSpan = 65536;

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
