/*
 * Runs the signature table over a file's bytes in one streaming pass. ScanEngine builds two anchor
 * indexes, one probed at a stride and one at every position, and fixes how many past bytes must be
 * kept. A StreamScan is fed blocks in order and then finished once. feed keeps a window of recent
 * bytes and queues the anchor candidates that both indexes report; settlePending verifies each
 * candidate once the bytes after it, and the entry point where needed, are in. finish settles the
 * rest, resolves end-of-file places, multi-part patterns and hashes, and returns detections
 * ordered by offset.
 */
#include "tools/qzscan/scan_engine.hpp"

#include <algorithm>
#include <cstring>

#include "platform/dos_types.hpp"

namespace qz::tools::qzscan {

namespace {

constexpr std::size_t kHeadBytes = 64;
// Enough of the head to know the entry point (an MZ header needs 28 bytes).
constexpr std::size_t kEntryPointBytes = 28;

std::uint16_t word(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                    (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

// Sorted without repeats.
void tidy(std::vector<std::int64_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

SignatureTable tableOf(const std::vector<Signature>& signatures) {
  SignatureTable table;
  for (const Signature& s : signatures) table.add(s);
  return table;
}

// The keys of the anchors probed with one stride: each window's 4 bytes, its place among
// the unit's windows as the slot.
std::vector<AnchorIndex::Key> anchorKeys(const SignatureTable& table, unsigned stride) {
  std::vector<AnchorIndex::Key> keys;
  std::size_t count = 0;
  for (const PatternUnit& u : table.units()) count += u.stride == stride;
  keys.reserve(count * stride);
  std::vector<FragmentView> views;
  for (std::size_t n = 0; n < table.units().size(); ++n) {
    const PatternUnit& u = table.units()[n];
    if (u.stride != stride) continue;
    table.fragments(u, views);
    const std::uint8_t* anchor = views[u.anchorFragment].values + u.anchorOffset;
    for (std::uint32_t w = 0; w < stride; ++w) {
      AnchorIndex::Key key{};
      std::memcpy(&key.key, anchor + u.windows[w], sizeof key.key);
      // The unit's index, masked to fit the key; onCandidate reads it back as the unit number, and
      // the slot picks units[unit].windows[slot] to turn a hit into the anchor's start.
      key.anchor = static_cast<std::uint32_t>(n) & (AnchorIndex::kMaxAnchors - 1);
      key.slot = w & 7;
      keys.push_back(key);
    }
  }
  return keys;
}

std::uint32_t get32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// For example, an MZ header of 0x20 paragraphs (512 bytes) with CS 0x0010 and IP 0x0100 gives 512
// + 0x200 = 1024; E9 FD 00 gives 3 + 0xFD = 256; EB FE gives 2 - 2 = 0.
std::int64_t entryPointOf(std::string_view head) {
  if (head.size() >= 28 &&
      ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M'))) {
    const std::int64_t headerBytes = std::int64_t{word(head, 8)} * 16;
    const std::int64_t ip = word(head, 20);
    const std::int64_t cs = word(head, 22);
    return headerBytes + ((cs * 16 + ip) & 0xFFFFF);
  }
  if (head.size() >= 3 && static_cast<std::uint8_t>(head[0]) == 0xE9) {
    return (3 + word(head, 1)) & 0xFFFF;
  }
  if (head.size() >= 2 && static_cast<std::uint8_t>(head[0]) == 0xEB) {
    return 2 + static_cast<std::int8_t>(head[1]);
  }
  return 0;
}

ScanEngine::ScanEngine(SignatureTable table) : table_(std::move(table)) {
  table_.shrink();
  wide_ = AnchorIndex(anchorKeys(table_, kWideStride), kWideStride, 16);
  narrow_ = AnchorIndex(anchorKeys(table_, 1), 1, 64);
  // keep_ must cover the widest reach of any unit before and after its anchor, and it never falls
  // below kHeadBytes.
  keep_ = kHeadBytes;
  for (const PatternUnit& u : table_.units()) {
    keep_ = std::max<std::size_t>(keep_, std::size_t{u.maxBefore} + u.maxAfter);
  }
}

ScanEngine::ScanEngine(const std::vector<Signature>& signatures)
    : ScanEngine(tableOf(signatures)) {}

std::uint16_t ScanEngine::scanFile(platform::Dos& dos, std::string_view path,
                                   std::vector<Detection>& detections, std::uint64_t& bytes) const {
  // Both outputs are reset first. detections is only filled when the whole file was read, while
  // bytes counts what was read even when a read fails.
  detections.clear();
  bytes = 0;
  std::uint16_t handle = 0;
  if (std::uint16_t e = dos.open(path, platform::dos_mode::kRead, handle)) return e;
  std::uint32_t size = 0;
  if (std::uint16_t e = dos.fileSize(handle, size)) {
    dos.close(handle);
    return e;
  }
  // There is one buffer per thread, reused across files, so scans on different threads do not
  // share it.
  thread_local std::vector<std::uint8_t> buffer;
  buffer.resize(blockSize);
  StreamScan scan(*this, size);
  std::uint16_t e = 0;
  for (;;) {
    std::uint32_t got = 0;
    e = dos.read(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()), got);
    if (e || got == 0) break;
    scan.feed(buffer.data(), got);
    bytes += got;
    if (got < buffer.size()) break;  // a short read is the end of the file
  }
  dos.close(handle);
  if (e) return e;
  detections = scan.finish();
  return 0;
}

std::vector<Detection> ScanEngine::scanBytes(std::string_view content) const {
  StreamScan scan(*this, content.size());
  const auto* p = reinterpret_cast<const std::uint8_t*>(content.data());
  // The content is fed in blockSize pieces exactly as scanFile feeds a file, so both give the same
  // detections for the same bytes; empty content goes straight to finish.
  for (std::size_t at = 0; at < content.size(); at += blockSize) {
    scan.feed(p + at, std::min(blockSize, content.size() - at));
  }
  return scan.finish();
}

StreamScan::StreamScan(const ScanEngine& engine, std::uint64_t fileSize)
    : engine_(engine), table_(engine.table()), digest_(engine.table().hashKindsFor(fileSize)) {}

void StreamScan::feed(const std::uint8_t* data, std::size_t n) {
  digest_.update(data, n);
  fed_ += static_cast<std::int64_t>(n);
  // Only the bytes a check can still reach back to are kept from earlier blocks.
  const std::size_t keep = engine_.keepBytes();
  // The window is cut back to the last keepBytes() bytes before the new block is added, and base_
  // moves by the same count, so base_ stays the file offset of window_[0].
  if (window_.size() > keep) {
    const std::size_t drop = window_.size() - keep;
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(drop));
    base_ += static_cast<std::int64_t>(drop);
  }
  window_.insert(window_.end(), data, data + n);
  if (head_.size() < kHeadBytes) {
    const std::size_t take = std::min(n, kHeadBytes - head_.size());
    head_.append(reinterpret_cast<const char*>(data), take);
    if (!entryPoint_ && head_.size() >= kEntryPointBytes) entryPoint_ = entryPointOf(head_);
  }
  // Every position whose anchor bytes are all here now: up to 3 bytes before the end wait
  // for the next block (they stay in the window).
  const std::int64_t end = base_ + static_cast<std::int64_t>(window_.size());
  // With 4-byte keys, frontier_ 0 and a 100-byte window give last 96, so positions 0 to 96 (97 of
  // them) are probed and frontier_ becomes 97.
  const std::int64_t last = end - static_cast<std::int64_t>(AnchorIndex::kKeyBytes);
  if (last >= frontier_) {
    const std::uint8_t* from = window_.data() + (frontier_ - base_);
    const std::int64_t origin = frontier_;
    const auto count = static_cast<std::size_t>(last - frontier_ + 1);
    const std::vector<PatternUnit>& units = table_.units();
    // at counts from `from`; subtracting the window's offset inside the unit gives the file offset
    // where the anchor itself starts.
    auto onCandidate = [&](std::uint32_t unit, std::uint32_t slot, std::size_t at) {
      pending_.push_back(
          {unit, origin + static_cast<std::int64_t>(at) - units[unit].windows[slot]});
    };
    engine_.wideIndex().run(from, count, origin, onCandidate);
    engine_.narrowIndex().run(from, count, origin, onCandidate);
    frontier_ = last + 1;
  }
  if (!pending_.empty()) settlePending(false);
}

void StreamScan::settlePending(bool atEnd) {
  const std::int64_t end = base_ + static_cast<std::int64_t>(window_.size());
  const std::vector<PatternUnit>& units = table_.units();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const Pending p = pending_[i];
    const PatternUnit& unit = units[p.unit];
    const Position place = table_.position(unit.signature);
    // A candidate is ready when every byte up to maxAfter past its anchor is in the window and,
    // for an entry-point place, the entry point is known; at the end, everything is settled with
    // what there is.
    const bool ready = atEnd || (p.anchorStart + static_cast<std::int64_t>(unit.maxAfter) <= end &&
                                 (entryPoint_ || place.where != Where::EntryPoint));
    if (!ready) {
      pending_[kept++] = p;
      continue;
    }
    settle(unit, p.anchorStart);
  }
  pending_.resize(kept);
}

// This is a linear search; a signature is reported at most once, at the first place that settles
// it.
bool StreamScan::found(std::uint32_t signature) const {
  for (const Detection& d : detections_) {
    if (d.signature == signature) return true;
  }
  return false;
}

void StreamScan::detect(std::uint32_t signature, std::int64_t offset) {
  if (!found(signature)) detections_.push_back({signature, offset});
}

void StreamScan::settle(const PatternUnit& unit, std::int64_t anchorStart) {
  const std::uint32_t sig = unit.signature;
  if (found(sig)) return;
  const Position place = table_.position(sig);
  const bool first = unit.part == 0;
  // A part that must start at a fixed place cannot when its anchor lies too far on.
  if (first && place.where == Where::Offset &&
      anchorStart - static_cast<std::int64_t>(unit.maxBefore) > place.offset + place.shift) {
    return;
  }
  // verify leaves the sorted possible starts in starts_ and the ends in ends_; the earliest start
  // is the default.
  if (!verify(unit, anchorStart)) return;
  std::int64_t start = starts_.front();
  if (first && place.where != Where::Anywhere) {
    if (place.where == Where::EndOfFile) {
      // The end is known only when the file is: every start is kept until then.
      for (std::int64_t s : starts_) endStarts_.push_back({sig, s});
      return;
    }
    // The start must fall in [from, from + shift], and lower_bound picks the earliest start not
    // before from. For example, offset 3, entry point 256 and shift 0 accept only a start of 259.
    const std::int64_t from =
        place.offset + (place.where == Where::EntryPoint ? entryPoint_.value_or(0) : 0);
    const auto it = std::lower_bound(starts_.begin(), starts_.end(), from);
    if (it == starts_.end() || *it > from + place.shift) return;
    start = *it;
  }
  if (table_.parts(sig) == 1) {
    detect(sig, start);
    return;
  }
  // Multi-part patterns are decided in settleParts. The first part records its chosen start, later
  // parts record the latest start they allow, and each part records its earliest end.
  partHits_.push_back({sig, unit.part, unit.gapMin, first ? start : starts_.back(), ends_.front()});
}

bool StreamScan::fragmentAt(const FragmentView& f, std::int64_t at) const {
  const std::int64_t end = base_ + static_cast<std::int64_t>(window_.size());
  if (at < base_ || at + static_cast<std::int64_t>(f.length) > end) return false;
  const std::uint8_t* p = window_.data() + (at - base_);
  if (!f.masks) {
    if (std::memcmp(p, f.values, f.length) != 0) return false;
  } else {
    for (std::uint32_t i = 0; i < f.length; ++i) {
      if ((p[i] & f.masks[i]) != f.values[i]) return false;
    }
  }
  // setSlots holds 8-byte pairs: the fragment slot, then the number of the set whose members the
  // byte at that slot must be.
  for (std::uint32_t k = 0; k < f.setCount; ++k) {
    const std::uint32_t slot = get32(f.setSlots + 8 * k);
    if (!table_.set(get32(f.setSlots + 8 * k + 4)).has(p[slot])) return false;
  }
  return true;
}

// The starts and ends of the unit's matches around the anchor, sorted, into starts_ and
// ends_; false when there is none.
bool StreamScan::verify(const PatternUnit& unit, std::int64_t anchorStart) {
  table_.fragments(unit, views_);
  const std::size_t k = unit.anchorFragment;
  // This is the anchor fragment's start in the file; anchorOffset is where the anchor lies inside
  // that fragment.
  const std::int64_t anchoredStart = anchorStart - static_cast<std::int64_t>(unit.anchorOffset);
  if (!fragmentAt(views_[k], anchoredStart)) return false;

  // Forward: every fragment after the anchor's must fit after some allowed gap.
  ends_.assign(1, anchoredStart + static_cast<std::int64_t>(views_[k].length));
  // Each step tries every gap from gapMin to gapMax after every end reached so far. For example,
  // ends {10} with a gap of 1 to 2 and a 3-byte fragment matching at 11 and 12 give ends {14, 15}.
  for (std::size_t j = k + 1; j < views_.size() && !ends_.empty(); ++j) {
    const FragmentView& f = views_[j];
    next_.clear();
    for (std::int64_t e : ends_) {
      for (std::int64_t g = f.gapMin; g <= f.gapMax; ++g) {
        if (fragmentAt(f, e + g)) next_.push_back(e + g + static_cast<std::int64_t>(f.length));
      }
    }
    tidy(next_);
    ends_.swap(next_);
  }
  if (ends_.empty()) return false;

  // Backward: the starts the fragments before the anchor's allow.
  starts_.assign(1, anchoredStart);
  // Going back, the gap between fragment i and i + 1 is stored on fragment i + 1, which is why
  // after.gapMin and after.gapMax are used.
  for (std::size_t i = k; i-- > 0 && !starts_.empty();) {
    const FragmentView& f = views_[i];
    const FragmentView& after = views_[i + 1];
    next_.clear();
    for (std::int64_t s : starts_) {
      for (std::int64_t g = after.gapMin; g <= after.gapMax; ++g) {
        const std::int64_t at = s - g - static_cast<std::int64_t>(f.length);
        if (fragmentAt(f, at)) next_.push_back(at);
      }
    }
    tidy(next_);
    starts_.swap(next_);
  }
  return !starts_.empty();
}

// Patterns with open gaps: each part must start at least its gap after the end of the one
// before. Taking for every part the earliest end that can follow the one before is never
// worse than any other choice.
void StreamScan::settleParts() {
  if (partHits_.empty()) return;
  // Sorting groups each signature's hits part by part, so the loop below walks each signature
  // once.
  std::sort(partHits_.begin(), partHits_.end(), [](const PartHit& a, const PartHit& b) {
    return a.signature != b.signature ? a.signature < b.signature : a.part < b.part;
  });
  for (std::size_t i = 0; i < partHits_.size();) {
    const std::uint32_t sig = partHits_[i].signature;
    const std::uint16_t parts = table_.parts(sig);
    std::int64_t end = 0, start = 0;
    bool ok = true;
    for (std::uint16_t part = 0; part < parts && ok; ++part) {
      std::int64_t best = -1;
      for (; i < partHits_.size() && partHits_[i].signature == sig && partHits_[i].part == part;
           ++i) {
        const PartHit& hit = partHits_[i];
        // A later part counts only if it can start at least gapMin after the end chosen for the
        // part before. For example, part 0 ends {20, 30} and part 1 has gapMin 5 and latest starts
        // {22, 40}: end 20 is taken, 22 < 25 is skipped and 40 fits.
        if (part > 0 && hit.latestStart < end + hit.gapMin) continue;
        if (best < 0 || hit.earliestEnd < best) {
          best = hit.earliestEnd;
          if (part == 0) start = hit.latestStart;
        }
      }
      // A part with no usable hit, including a part with no hits at all, stops the signature; the
      // loop below then skips the signature's remaining hits.
      ok = best >= 0;
      end = best;
    }
    if (ok) detect(sig, start);
    while (i < partHits_.size() && partHits_[i].signature == sig) ++i;
  }
}

std::vector<Detection> StreamScan::finish() {
  // Files shorter than 28 bytes get their entry point here, from whatever head there is.
  if (!entryPoint_) entryPoint_ = entryPointOf(head_);
  // Everything must be settled first, because settle is what fills endStarts_ and partHits_, which
  // the next steps read.
  settlePending(true);
  for (const EndStart& e : endStarts_) {
    const Position place = table_.position(e.signature);
    // An end-of-file place counts its offset back from the last byte fed. For example, 1000 bytes
    // fed with offset 20 and shift 0 accept only a start of 980.
    const std::int64_t from = fed_ - place.offset;
    if (e.start >= from && e.start <= from + place.shift) detect(e.signature, e.start);
  }
  settleParts();
  for (std::size_t k = 0; k < kHashKinds; ++k) {
    const auto kind = static_cast<HashKind>(k);
    if (!digest_.wants(kind)) continue;
    std::vector<std::uint32_t> matches;
    table_.hashMatches(kind, digest_.digest(kind), static_cast<std::uint64_t>(fed_), matches);
    for (std::uint32_t sig : matches) detect(sig, 0);
  }
  std::stable_sort(detections_.begin(), detections_.end(),
                   [](const Detection& a, const Detection& b) { return a.offset < b.offset; });
  return detections_;
}

}  // namespace qz::tools::qzscan
