// Find first / find next: the entries of one folder that match a pattern and an attribute
// mask, in listing order, taken from the folder's listing as it was when the search began
// (the facts of its regular files as they are when the search first needs them).

#include "platform/dos/dos_impl.hpp"
#include "platform/dos/dos_names.hpp"

namespace qz::platform {

namespace {

// The facts of the files a search found while they are still pending: all files of the
// folder are read at once, through the folder reached again from the drive's root and only
// when it is still the folder the listing was read from.
class PendingFolderFacts final : public DosFactsSource {
 public:
  PendingFolderFacts(Dos::Impl& dos, std::shared_ptr<FolderListing> listing, DosPath folder,
                     FolderKey key)
      : dos_(dos), listing_(std::move(listing)), folder_(std::move(folder)), key_(key) {}

  DosEntryFacts factsOf(std::uint32_t index) override {
    readAll();
    const HostEntry& e = listing_->entries[index];
    return DosEntryFacts{e.attr, e.size, e.stamp.date, e.stamp.time};
  }

  void readAll() {
    if (listing_->pending == 0) return;
    DosTarget t;
    if (dos_.locate(folder_, t, true) == dos_error::kNone && t.key == key_ && t.folderFd.valid()) {
      listing_->readPendingFacts(t.folderFd.get(), dos_.attributes);
    }
    listing_->settlePendingFacts();
  }

 private:
  Dos::Impl& dos_;
  std::shared_ptr<FolderListing> listing_;
  DosPath folder_;  // a path whose last component lies in the folder
  FolderKey key_;
};

// Hidden, system and directory entries only come when their bit is in the mask; read-only
// and archive never keep an entry out. A file whose facts are pending passes when the mask
// lets hidden and system entries through (its kind says it is no directory).
bool passesMask(const HostEntry& e, std::uint8_t mask) {
  constexpr std::uint8_t kSelective = dos_attr::kHidden | dos_attr::kSystem | dos_attr::kDirectory;
  return (e.attr & kSelective & ~mask) == 0;
}

bool needsFacts(const HostEntry& e, std::uint8_t mask) {
  constexpr std::uint8_t kStored = dos_attr::kHidden | dos_attr::kSystem;
  return e.pending() && (mask & kStored) != kStored;
}

bool matchesFcb(const std::array<char, 11>& pattern, const std::array<char, 11>& name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

// The next entry of a search, if any.
bool nextMatch(DosFindState& state, DosFindEntry& out) {
  if (!state.folder) return false;
  FolderListing& folder = *state.folder;
  for (const char* dots : {".", ".."}) {
    const std::uint8_t bit = dots[1] ? 2 : 1;
    if (state.dots & bit) {
      state.dots &= static_cast<std::uint8_t>(~bit);
      out.setKnown(dots,
                   DosEntryFacts{dos_attr::kDirectory, 0, folder.stamp.date, folder.stamp.time});
      return true;
    }
  }
  while (state.next < folder.entries.size()) {
    const auto index = static_cast<std::uint32_t>(state.next++);
    const HostEntry& e = folder.entries[index];
    if (!matchesFcb(state.pattern, e.fcb)) continue;
    if (needsFacts(e, state.mask)) static_cast<PendingFolderFacts&>(*state.facts).readAll();
    if (!passesMask(e, state.mask)) continue;
    if (e.pending()) {
      out.setPending(e.dosName(), state.facts, index);
    } else {
      out.setKnown(e.dosName(), DosEntryFacts{e.attr, e.size, e.stamp.date, e.stamp.time});
    }
    return true;
  }
  state.folder.reset();  // a finished search holds no listing
  state.facts.reset();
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
  if (t.folder->pending > 0) {
    // The folder's path again, with a name in it, for reading the files' facts later.
    DosPath folder = t.path;
    folder.components.back().clear();
    state.facts = std::make_shared<PendingFolderFacts>(m, t.folder, std::move(folder), t.key);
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
