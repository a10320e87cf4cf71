#pragma once
// DOS names of host files. A host name whose CP437 form is a valid 8.3 name (and not a
// device name) shows as that name in upper case; every other name gets a NAME~N.EXT alias.
// Names are assigned over a whole folder in sorted host-name order, so the result depends
// only on the set of names, never on the order the host lists them in.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::platform {

// The DOS name a host name has by itself (upper-case CP437), when it has one.
std::optional<std::string> plainDosName(std::string_view hostName);

// How an entry came by its DOS name: its own, an alias, or an alias although its own name
// is a valid 8.3 name (another host name took that DOS name first).
enum class DosNameKind : std::uint8_t { Plain, Alias, Displaced };

// DOS names (11-character form) for the count host names of one folder, which hostName
// gives by index, sorted (byte order) and distinct; put receives each index's name. Only
// the names that are valid 8.3 names by themselves are held while it works.
void assignDosNames(
    std::size_t count, const std::function<std::string_view(std::size_t)>& hostName,
    const std::function<void(std::size_t, const std::array<char, 11>&, DosNameKind)>& put);
// The same for names held in strings: the DOS names, index for index.
std::vector<std::string> assignDosNames(const std::vector<std::string>& sortedHostNames);

// The host name under which a name given by a DOS program is created (UTF-8 of the
// upper-case CP437 name).
std::string hostNameForNewDosName(std::string_view dosName);

}  // namespace qz::platform
