#pragma once
// A multi-pattern automaton (Aho-Corasick, as a complete table of transitions): one pass
// over the bytes finds every place where any of the patterns ends, at a cost per byte
// that does not depend on how many patterns there are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::tools::qzscan {

class Automaton {
 public:
  Automaton() = default;
  explicit Automaton(const std::vector<std::string>& patterns);

  static constexpr std::uint32_t kStart = 0;
  std::size_t stateCount() const { return delta_.size() / 256; }

  // Runs from a state over bytes; for every pattern that ends at data[i] calls
  // onMatch(patternIndex, i). Returns the state after the last byte.
  template <class OnMatch>
  std::uint32_t run(std::uint32_t state, const std::uint8_t* data, std::size_t n,
                    OnMatch&& onMatch) const {
    const std::uint32_t* delta = delta_.data();
    for (std::size_t i = 0; i < n; ++i) {
      state = delta[(static_cast<std::size_t>(state & kStateMask) << 8) | data[i]];
      if (state & kHasOutput) [[unlikely]] {
        const std::uint32_t s = state & kStateMask;
        for (std::uint32_t k = outStart_[s]; k < outStart_[s + 1]; ++k) onMatch(outs_[k], i);
      }
    }
    return state;
  }

 private:
  static constexpr std::uint32_t kHasOutput = 0x80000000u;
  static constexpr std::uint32_t kStateMask = 0x7FFFFFFFu;
  std::vector<std::uint32_t> delta_;     // state * 256 + byte -> next state (| kHasOutput)
  std::vector<std::uint32_t> outStart_;  // per state, into outs_ (one more than states)
  std::vector<std::uint32_t> outs_;      // pattern indexes
};

}  // namespace qz::tools::qzscan
