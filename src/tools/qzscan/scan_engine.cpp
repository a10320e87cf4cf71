#include "tools/qzscan/scan_engine.hpp"

#include <algorithm>

#include "platform/dos_types.hpp"

namespace qz::tools::qzscan {

namespace {

constexpr std::size_t kHeadBytes = 64;
// Enough of the head to know the entry point (an MZ header needs 28 bytes).
constexpr std::size_t kEntryPointBytes = 28;

std::vector<std::string> anchorsOf(const std::vector<Signature>& signatures) {
  std::vector<std::string> anchors;
  anchors.reserve(signatures.size());
  for (const Signature& s : signatures) anchors.push_back(s.anchor);
  return anchors;
}

std::uint16_t word(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                    (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

// Sorted without repeats.
void tidy(std::vector<std::int64_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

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

ScanEngine::ScanEngine(std::vector<Signature> signatures)
    : signatures_(std::move(signatures)), filter_(anchorsOf(signatures_)) {
  keep_ = kHeadBytes;
  for (const Signature& s : signatures_) keep_ = std::max(keep_, s.maxBefore + s.maxAfter);
}

std::uint16_t ScanEngine::scanFile(platform::Dos& dos, std::string_view path,
                                   std::vector<Detection>& detections) const {
  detections.clear();
  std::uint16_t handle = 0;
  if (std::uint16_t e = dos.open(path, platform::dos_mode::kRead, handle)) return e;
  thread_local std::vector<std::uint8_t> buffer;
  buffer.resize(blockSize);
  StreamScan scan(*this);
  std::uint16_t e = 0;
  for (;;) {
    std::uint32_t got = 0;
    e = dos.read(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()), got);
    if (e || got == 0) break;
    scan.feed(buffer.data(), got);
  }
  dos.close(handle);
  if (e) return e;
  detections = scan.finish();
  return 0;
}

std::vector<Detection> ScanEngine::scanBytes(std::string_view content) const {
  StreamScan scan(*this);
  const auto* p = reinterpret_cast<const std::uint8_t*>(content.data());
  for (std::size_t at = 0; at < content.size(); at += blockSize) {
    scan.feed(p + at, std::min(blockSize, content.size() - at));
  }
  return scan.finish();
}

StreamScan::StreamScan(const ScanEngine& engine)
    : engine_(engine), found_(engine.signatures().size(), 0) {}

void StreamScan::feed(const std::uint8_t* data, std::size_t n) {
  // Only the bytes a check can still reach back to are kept from earlier blocks.
  const std::size_t keep = engine_.keepBytes();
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
  // Every position whose first bytes are all here now: up to kPrefix - 1 bytes before the
  // end wait for the next block (they stay in the window).
  const std::int64_t end = base_ + static_cast<std::int64_t>(window_.size());
  const std::int64_t last = end - static_cast<std::int64_t>(AnchorFilter::kPrefix);
  if (last >= frontier_) {
    const std::uint8_t* from = window_.data() + (frontier_ - base_);
    const std::int64_t origin = frontier_;
    engine_.filter().run(from, static_cast<std::size_t>(last - frontier_ + 1),
                         [&](std::uint32_t sig, std::size_t i) {
                           if (!found_[sig]) onAnchor(sig, origin + static_cast<std::int64_t>(i));
                         });
    frontier_ = last + 1;
  }
  settlePending(false);
}

void StreamScan::onAnchor(std::size_t signature, std::int64_t anchorStart) {
  pending_.push_back({signature, anchorStart});
}

void StreamScan::settlePending(bool atEnd) {
  const std::int64_t end = base_ + static_cast<std::int64_t>(window_.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const Pending p = pending_[i];
    const Signature& sig = engine_.signatures()[p.signature];
    const bool ready = atEnd || (p.anchorStart + static_cast<std::int64_t>(sig.maxAfter) <= end &&
                                 (entryPoint_ || sig.position.where != Where::EntryPoint));
    if (!ready) {
      pending_[kept++] = p;
      continue;
    }
    if (found_[p.signature]) continue;
    if (const auto start = verify(sig, p.anchorStart)) {
      found_[p.signature] = 1;
      detections_.push_back({p.signature, *start});
    }
  }
  pending_.resize(kept);
}

std::vector<Detection> StreamScan::finish() {
  if (!entryPoint_) entryPoint_ = entryPointOf(head_);
  settlePending(true);
  std::sort(detections_.begin(), detections_.end(),
            [](const Detection& a, const Detection& b) { return a.offset < b.offset; });
  return detections_;
}

bool StreamScan::fragmentAt(const Fragment& fragment, std::int64_t at) const {
  const std::int64_t end = base_ + static_cast<std::int64_t>(window_.size());
  const auto n = static_cast<std::int64_t>(fragment.slots.size());
  if (at < base_ || at + n > end) return false;
  const std::uint8_t* p = window_.data() + (at - base_);
  for (std::size_t i = 0; i < fragment.slots.size(); ++i) {
    const Slot& s = fragment.slots[i];
    if (!s.any && p[i] != s.value) return false;
  }
  return true;
}

std::optional<std::int64_t> StreamScan::verify(const Signature& sig,
                                               std::int64_t anchorStart) const {
  const std::size_t k = sig.anchorFragment;
  const std::int64_t anchoredStart = anchorStart - static_cast<std::int64_t>(sig.anchorOffset);
  if (!fragmentAt(sig.fragments[k], anchoredStart)) return std::nullopt;

  // Forward: every fragment after the anchor's must fit after some allowed gap.
  std::vector<std::int64_t> ends{anchoredStart +
                                 static_cast<std::int64_t>(sig.fragments[k].slots.size())};
  for (std::size_t j = k + 1; j < sig.fragments.size() && !ends.empty(); ++j) {
    const Fragment& f = sig.fragments[j];
    std::vector<std::int64_t> next;
    for (std::int64_t e : ends) {
      for (std::int64_t g = f.gapMin; g <= f.gapMax; ++g) {
        if (fragmentAt(f, e + g)) next.push_back(e + g + static_cast<std::int64_t>(f.slots.size()));
      }
    }
    tidy(next);
    ends = std::move(next);
  }
  if (ends.empty()) return std::nullopt;

  // Backward: the starts the fragments before the anchor's allow.
  std::vector<std::int64_t> starts{anchoredStart};
  for (std::size_t i = k; i-- > 0 && !starts.empty();) {
    const Fragment& f = sig.fragments[i];
    const Fragment& after = sig.fragments[i + 1];
    std::vector<std::int64_t> next;
    for (std::int64_t s : starts) {
      for (std::int64_t g = after.gapMin; g <= after.gapMax; ++g) {
        const std::int64_t at = s - g - static_cast<std::int64_t>(f.slots.size());
        if (fragmentAt(f, at)) next.push_back(at);
      }
    }
    tidy(next);
    starts = std::move(next);
  }
  if (starts.empty()) return std::nullopt;

  switch (sig.position.where) {
    case Where::Anywhere:
      return starts.front();
    case Where::Offset:
      if (std::binary_search(starts.begin(), starts.end(), sig.position.offset)) {
        return sig.position.offset;
      }
      return std::nullopt;
    case Where::EntryPoint: {
      const std::int64_t wanted = entryPoint_.value_or(0) + sig.position.offset;
      if (std::binary_search(starts.begin(), starts.end(), wanted)) return wanted;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace qz::tools::qzscan
