#pragma once
// DOS names of host files. A host name whose CP437 form is a valid 8.3 name (and not a
// device name) shows as that name in upper case; every other name gets a NAME~N.EXT alias.
// Names are assigned over a whole folder in sorted host-name order, so the result depends
// only on the set of names, never on the order the host lists them in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::platform {

// The DOS name a host name has by itself (upper-case CP437), when it has one.
std::optional<std::string> plainDosName(std::string_view hostName);

// DOS names for the host names of one folder, index for index. The host names must be
// sorted (byte order) and distinct.
std::vector<std::string> assignDosNames(const std::vector<std::string>& sortedHostNames);

// The host name under which a name given by a DOS program is created (UTF-8 of the
// upper-case CP437 name).
std::string hostNameForNewDosName(std::string_view dosName);

}  // namespace qz::platform
