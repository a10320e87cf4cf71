// Find first / find next: the entries of one folder that match a pattern and an attribute
// mask, in listing order, taken from the folder's cached listing.

#include "platform/dos/dos_impl.hpp"
#include "platform/dos/dos_names.hpp"

namespace qz::platform {

namespace {

// Hidden, system and directory entries only come when their bit is in the mask; read-only
// and archive never keep an entry out.
bool passesMask(std::uint8_t attr, std::uint8_t mask) {
  constexpr std::uint8_t kSelective = dos_attr::kHidden | dos_attr::kSystem | dos_attr::kDirectory;
  return (attr & kSelective & ~mask) == 0;
}

bool matchesFcb(const std::array<char, 11>& pattern, const std::array<char, 11>& name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

DosFindEntry findEntry(std::string name, std::uint8_t attr, std::uint32_t size, DosStamp stamp) {
  DosFindEntry e;
  e.name = std::move(name);
  e.attr = attr;
  e.size = size;
  e.date = stamp.date;
  e.time = stamp.time;
  return e;
}

}  // namespace

std::uint16_t Dos::findFirst(std::string_view pattern, std::uint8_t attrMask, DosFindState& state,
                             DosFindEntry& out) {
  auto& m = *impl_;
  state = DosFindState{};
  DosPath p = m.parse(pattern, true);
  if (p.error) return m.fail(p.error);
  // A pattern without a name part (a trailing separator, a drive alone) names no file: its
  // folder is searched for an empty name, which nothing matches.
  if (p.folderOnly || p.components.empty()) p.components.emplace_back();
  DosTarget t;
  if (const auto err = m.locate(p, t)) return m.fail(err);
  // These drives carry no volume label, so a search for the label alone finds nothing.
  if (attrMask == dos_attr::kVolume) return m.fail(dos_error::kNoMoreFiles);

  const auto fcb = dosname::toFcb(t.name());
  const bool inSubdirectory = t.path.components.size() > 1;
  auto& found = state.entries;
  found.reserve(t.folder->entries.size() + 2);
  if (inSubdirectory && (attrMask & dos_attr::kDirectory)) {
    for (const char* dots : {".", ".."}) {
      if (dosname::matches(fcb, dots)) {
        found.push_back(findEntry(dots, dos_attr::kDirectory, 0, t.folder->stamp));
      }
    }
  }
  for (const auto& e : t.folder->entries) {
    if (!passesMask(e.attr, attrMask) || !matchesFcb(fcb, e.fcb)) continue;
    found.push_back(findEntry(e.dosName, e.attr, e.size, e.stamp));
  }
  if (found.empty()) return m.fail(dos_error::kNoMoreFiles);
  out = found.front();
  state.next = 1;
  return dos_error::kNone;
}

std::uint16_t Dos::findNext(DosFindState& state, DosFindEntry& out) {
  if (state.next >= state.entries.size()) return impl_->fail(dos_error::kNoMoreFiles);
  out = state.entries[state.next++];
  return dos_error::kNone;
}

}  // namespace qz::platform
