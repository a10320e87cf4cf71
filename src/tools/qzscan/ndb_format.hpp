#pragma once
// Body signatures in the extended text format many scanners' users keep (".ndb" files):
//
//   Name:TargetType:Offset:HexSignature[:MinLevel[:MaxLevel]]
//
// TargetType  0 (any file). The other types name file formats (PE, OLE2, HTML, mail, ...)
//             whose parsed or normalised contents this scanner does not look at: refused.
// Offset      "*" anywhere; "n" at file offset n; "EOF-n" n bytes before the end of the
//             file; "n,s" and "EOF-n,s" anywhere from that place to s bytes after it.
//             Entry-point and section offsets ("EP+n", "EP-n", "Sx+n", "SEx", "SL+n") apply
//             to PE, ELF and Mach-O programs, which this scanner does not parse: refused.
// HexSignature  hex bytes (either case); "??" any byte; "a?" / "?a" one nibble; "{n}" n
//             bytes; "{n-m}", "{-m}" n (or 0) to m bytes; "{n-}" n or more bytes; "*" any
//             number of bytes; "(aa|bb|..)" one of those bytes; "!(aa|bb|..)" any byte but
//             those. Refused: alternatives longer than one byte, "[x-y]" byte ranges, and the
//             "(B)", "(L)" boundary markers.
// MinLevel, MaxLevel  the range of scanner functionality levels the line is meant for; a
//             line whose range leaves out kFunctionalityLevel is skipped, not an error.
// Every part of the pattern between "*" or "{n-}" gaps needs a run of 4 exact bytes.

#include <string>
#include <string_view>
#include <vector>

#include "tools/qzscan/scan_signature.hpp"

namespace qz::tools::qzscan {

// The functionality level this scanner answers to (that of the 1.4 releases of the
// scanner whose formats these are).
inline constexpr long kFunctionalityLevel = 210;

enum class LineResult { Signature, Nothing, Skipped, Error };

// One line of an .ndb file. Nothing: an empty line. Skipped: meant for other levels.
LineResult parseNdbLine(std::string_view line, Signature& sig, std::string& error);

// The hex pattern of an .ndb line into fragments (sets go to sets).
bool parseHexPattern(std::string_view hex, std::vector<Fragment>& fragments,
                     std::vector<ByteSet>& sets, std::string& error);

// Whether [MinLevel, MaxLevel] (either may be empty) holds kFunctionalityLevel; false with
// a reason in error when a field is not a number.
bool levelFits(std::string_view minLevel, std::string_view maxLevel, bool& fits,
               std::string& error);

}  // namespace qz::tools::qzscan
