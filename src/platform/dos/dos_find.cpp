// Find first / find next: the entries of one folder that match a pattern and an attribute
// mask, in listing order, taken from the folder's listing as it was when the search began.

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

void fillEntry(DosFindEntry& out, std::string name, std::uint8_t attr, std::uint32_t size,
               DosStamp stamp) {
  out.name = std::move(name);
  out.attr = attr;
  out.size = size;
  out.date = stamp.date;
  out.time = stamp.time;
}

// The next entry of a search, if any.
bool nextMatch(DosFindState& state, DosFindEntry& out) {
  if (!state.folder) return false;
  const FolderListing& folder = *state.folder;
  for (const char* dots : {".", ".."}) {
    const std::uint8_t bit = dots[1] ? 2 : 1;
    if (state.dots & bit) {
      state.dots &= static_cast<std::uint8_t>(~bit);
      fillEntry(out, dots, dos_attr::kDirectory, 0, folder.stamp);
      return true;
    }
  }
  while (state.next < folder.entries.size()) {
    const HostEntry& e = folder.entries[state.next++];
    if (!passesMask(e.attr, state.mask) || !matchesFcb(state.pattern, e.fcb)) continue;
    fillEntry(out, e.dosName(), e.attr, e.size, e.stamp);
    return true;
  }
  state.folder.reset();  // a finished search holds no listing
  return false;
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
  if (const auto err = m.locate(p, t, false)) return m.fail(err);
  // These drives carry no volume label, so a search for the label alone finds nothing.
  if (attrMask == dos_attr::kVolume) return m.fail(dos_error::kNoMoreFiles);

  state.pattern = dosname::toFcb(t.name());
  state.mask = attrMask;
  const bool inSubdirectory = t.path.components.size() > 1;
  if (inSubdirectory && (attrMask & dos_attr::kDirectory)) {
    if (dosname::matches(state.pattern, ".")) state.dots |= 1;
    if (dosname::matches(state.pattern, "..")) state.dots |= 2;
  }
  state.folder = std::move(t.folder);
  if (!nextMatch(state, out)) return m.fail(dos_error::kNoMoreFiles);
  return dos_error::kNone;
}

std::uint16_t Dos::findNext(DosFindState& state, DosFindEntry& out) {
  if (!nextMatch(state, out)) return impl_->fail(dos_error::kNoMoreFiles);
  return dos_error::kNone;
}

}  // namespace qz::platform
