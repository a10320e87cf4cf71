/*
 * Builds the table that Automaton::run walks. The patterns first go into a trie, and failure links
 * then complete it so that every state has a next state for each of the 256 bytes. The result is
 * flattened into delta_, which holds 256 entries per state with the high bit marking states that
 * report patterns, and into outs_, where state s's pattern indexes lie between outStart_[s] and
 * outStart_[s + 1].
 */
#include "tools/qzscan/scan_automaton.hpp"

#include <array>
#include <deque>

namespace qz::tools::qzscan {

Automaton::Automaton(const std::vector<std::string>& patterns) {
  // The trie of the patterns.
  std::vector<std::array<std::int32_t, 256>> go(1);
  go[0].fill(-1);
  std::vector<std::vector<std::uint32_t>> out(1);
  // Each pattern walks the trie from the root and adds a state for each new byte; two equal
  // patterns end in the same state, and both indexes are reported there.
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    std::size_t s = 0;
    for (unsigned char c : patterns[p]) {
      if (go[s][c] < 0) {
        go[s][c] = static_cast<std::int32_t>(go.size());
        go.emplace_back();
        go.back().fill(-1);
        out.emplace_back();
      }
      s = static_cast<std::size_t>(go[s][c]);
    }
    out[s].push_back(static_cast<std::uint32_t>(p));
  }

  // Failure links in breadth-first order complete the table: a missing transition goes
  // where the longest proper suffix would go, and each state also reports the patterns
  // that end in its suffixes.
  std::vector<std::uint32_t> fail(go.size(), 0);
  std::deque<std::uint32_t> queue;
  for (int c = 0; c < 256; ++c) {
    if (go[0][c] < 0) {
      go[0][c] = 0;
    } else {
      queue.push_back(static_cast<std::uint32_t>(go[0][c]));
    }
  }
  // Breadth-first order makes fail[r] shallower than r, so its row is already complete when r's
  // missing entries copy it.
  while (!queue.empty()) {
    const std::uint32_t r = queue.front();
    queue.pop_front();
    for (int c = 0; c < 256; ++c) {
      const std::int32_t u = go[r][c];
      if (u >= 0) {
        const auto f = static_cast<std::uint32_t>(go[fail[r]][c]);
        fail[static_cast<std::size_t>(u)] = f;
        auto& outs = out[static_cast<std::size_t>(u)];
        outs.insert(outs.end(), out[f].begin(), out[f].end());
        queue.push_back(static_cast<std::uint32_t>(u));
      } else {
        go[r][c] = go[fail[r]][c];
      }
    }
  }

  const std::size_t states = go.size();
  outStart_.assign(states + 1, 0);
  for (std::size_t s = 0; s < states; ++s) {
    outStart_[s + 1] = outStart_[s] + static_cast<std::uint32_t>(out[s].size());
    outs_.insert(outs_.end(), out[s].begin(), out[s].end());
  }
  delta_.resize(states * 256);
  for (std::size_t s = 0; s < states; ++s) {
    for (int c = 0; c < 256; ++c) {
      const auto t = static_cast<std::uint32_t>(go[s][c]);
      delta_[(s << 8) | static_cast<std::size_t>(c)] = t | (out[t].empty() ? 0u : kHasOutput);
    }
  }
}

}  // namespace qz::tools::qzscan
