/*
 * Computes SHA-256 over data fed in pieces: update gathers bytes into a 64-byte buffer and hands
 * whole blocks to blocks, which sends them to the SHA-instruction version or the portable loop
 * according to one process-wide flag. Both versions read and update the same eight-word state in
 * A..H order, so the choice can change between blocks without changing the digest. finish feeds
 * the padding and bit length through update, then writes the state out big-endian.
 */
#include "tools/common/sha256.hpp"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define QZ_SHA_X86 1
#endif

namespace qz::tools {

namespace {

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline std::uint32_t rotr(std::uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

// Reads four bytes as one big-endian word, as SHA-256 takes its message words: bytes 01 02 03 04
// give 0x01020304.
inline std::uint32_t loadBig(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

void portableBlocks(std::uint32_t* state, const std::uint8_t* data, std::size_t count) {
  for (; count > 0; --count, data += 64) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = loadBig(data + 4 * i);
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The working variables start from the state and are added back into it after the 64 rounds;
    // that feed-forward is what chains one block to the next.
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 =
          h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
      const std::uint32_t t2 =
          (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#ifdef QZ_SHA_X86

// CPUID leaf 7, subleaf 0 reports the SHA extensions in EBX bit 29; leaf 1 reports SSE4.1 and
// SSSE3 in ECX bits 19 and 9, which the shuffles and blends below also need. All three must be
// present.
bool cpuHasSha() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = (b >> 29) & 1;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool sse41 = (c >> 19) & 1;
  const bool ssse3 = (c >> 9) & 1;
  return sha && sse41 && ssse3;
}

// Four rounds with the SHA instructions: msg holds the four schedule words of these rounds.
__attribute__((target("sha,sse4.1,ssse3"))) inline void fourRounds(__m128i& abef, __m128i& cdgh,
                                                                   __m128i msg,
                                                                   const std::uint32_t* k) {
  // Each sha256rnds2 does two rounds with the two low words of wk; the 0x0E shuffle brings words 2
  // and 3 down for the second pair, and the two calls swap which register receives the new state.
  __m128i wk = _mm_add_epi32(msg, _mm_loadu_si128(reinterpret_cast<const __m128i*>(k)));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
  wk = _mm_shuffle_epi32(wk, 0x0E);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);
}

__attribute__((target("sha,sse4.1,ssse3"))) void shaNiBlocks(std::uint32_t* state,
                                                             const std::uint8_t* data,
                                                             std::size_t count) {
  // A shuffle mask that reverses the bytes within each 32-bit lane, so the little-endian loads
  // give big-endian message words.
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The instructions want the state as ABEF and CDGH.
  __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));         // DCBA
  __m128i cdgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));  // HGFE
  t = _mm_shuffle_epi32(t, 0xB1);                                               // CDAB
  cdgh = _mm_shuffle_epi32(cdgh, 0x1B);                                         // EFGH
  __m128i abef = _mm_alignr_epi8(t, cdgh, 8);                                   // ABEF
  cdgh = _mm_blend_epi16(cdgh, t, 0xF0);                                        // CDGH

  // m is a ring of four groups of four schedule words: group r sits in m[r & 3].
  for (; count > 0; --count, data += 64) {
    const __m128i abefSaved = abef;
    const __m128i cdghSaved = cdgh;
    __m128i m[4];
    for (int i = 0; i < 4; ++i) {
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)),
                              byteSwap);
    }
    for (int r = 0; r < 16; ++r) {
      fourRounds(abef, cdgh, m[r & 3], &kRound[4 * r]);
      // Only groups up to 15 exist; group 11 produces group 15, so the last four round groups
      // compute nothing new.
      if (r < 12) {
        // Schedule words of round group r + 4 from groups r to r + 3.
        __m128i next = _mm_sha256msg1_epu32(m[r & 3], m[(r + 1) & 3]);
        next = _mm_add_epi32(next, _mm_alignr_epi8(m[(r + 3) & 3], m[(r + 2) & 3], 4));
        m[r & 3] = _mm_sha256msg2_epu32(next, m[(r + 3) & 3]);
      }
    }
    abef = _mm_add_epi32(abef, abefSaved);
    cdgh = _mm_add_epi32(cdgh, cdghSaved);
  }

  // Undoes the entry shuffles so the state is left in plain A..H order, as finish and the portable
  // loop expect.
  t = _mm_shuffle_epi32(abef, 0x1B);      // FEBA
  cdgh = _mm_shuffle_epi32(cdgh, 0xB1);   // DCHG
  abef = _mm_blend_epi16(t, cdgh, 0xF0);  // DCBA
  cdgh = _mm_alignr_epi8(cdgh, t, 8);     // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), abef);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), cdgh);
}

// Probed once during static initialisation; gUseShaNi starts from it and is shared by every Sha256
// object.
const bool kHasShaNi = cpuHasSha();

#else
const bool kHasShaNi = false;
#endif

bool gUseShaNi = kHasShaNi;

}  // namespace

void Sha256::setAccelerated(bool on) {
  // Asking for the instructions on a processor without them leaves the portable loop in use.
  gUseShaNi = on && kHasShaNi;
}

void Sha256::reset() {
  state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  buffered_ = 0;
  length_ = 0;
}

void Sha256::blocks(const std::uint8_t* data, std::size_t count) {
#ifdef QZ_SHA_X86
  if (gUseShaNi) {
    shaNiBlocks(state_.data(), data, count);
    return;
  }
#endif
  portableBlocks(state_.data(), data, count);
}

void Sha256::update(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // length_ counts every byte passed in, including the padding that finish feeds through here.
  length_ += size;
  // A part-filled buffer is topped up first. Example: with 60 bytes buffered and 10 given, 4
  // complete the block, which is compressed, and the other 6 go on.
  if (buffered_) {
    const std::size_t take = std::min(size, 64 - buffered_);
    std::memcpy(buffer_.data() + buffered_, p, take);
    buffered_ += take;
    p += take;
    size -= take;
    if (buffered_ < 64) return;
    blocks(buffer_.data(), 1);
    buffered_ = 0;
  }
  if (size >= 64) {
    blocks(p, size / 64);
    p += size / 64 * 64;
    size %= 64;
  }
  // At most 63 bytes are left here and the buffer is empty by now, so they go to its start.
  if (size) {
    std::memcpy(buffer_.data(), p, size);
    buffered_ = size;
  }
}

Sha256Digest Sha256::finish() {
  // The bit length is taken before the padding passes through update and raises length_.
  const std::uint64_t bits = length_ * 8;
  const std::uint8_t pad = 0x80;
  update(&pad, 1);
  const std::uint8_t zero[64] = {};
  // Zeros bring the buffered count to 56 so that the 8-byte length ends a block. For a 3-byte
  // message, the 0x80 makes 4 and 52 zeros make 56; for 56 bytes, the 0x80 makes 57 and 63 zeros
  // spill into a second block.
  update(zero, (64 + 56 - buffered_) % 64);
  std::uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  update(tail, 8);
  Sha256Digest out{};
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j)
      out[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
  }
  return out;
}

Sha256Digest Sha256::of(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  return h.finish();
}

// Each byte gives two digits, high nibble first, so a 32-byte digest gives 64 characters.
std::string toHex(const Sha256Digest& digest) {
  static const char* const digits = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint8_t b : digest) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

}  // namespace qz::tools
