// Sha1: FIPS 180-4, one 64-byte block at a time, the message's length in bits at the end.
#include "extract/sha1.h"

#include <cstring>

namespace extract {

namespace {

constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kLengthSize = 8;  // the bit count that ends the padding

// `bits` must stay between 1 and 31, because 0 would shift right by the full 32 bits, which is
// undefined; the callers pass 1, 5 and 30.
std::uint32_t RotateLeft(std::uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

// Folds the 64 bytes at `block` into `state` in place, so blocks must come in message order. Sums
// wrap modulo 2^32, as unsigned arithmetic does.
void Compress(std::array<std::uint32_t, 5>& state, const std::uint8_t* block) {
  std::uint32_t w[80];
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint8_t* word = block + i * 4;
    // Built byte by byte, highest first, so neither the host's byte order nor the alignment of
    // `block` matters.
    w[i] = (static_cast<std::uint32_t>(word[0]) << 24) |
           (static_cast<std::uint32_t>(word[1]) << 16) |
           (static_cast<std::uint32_t>(word[2]) << 8) | static_cast<std::uint32_t>(word[3]);
  }
  for (std::size_t i = 16; i < 80; ++i) {
    w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  }
  std::uint32_t a = state[0];
  std::uint32_t b = state[1];
  std::uint32_t c = state[2];
  std::uint32_t d = state[3];
  std::uint32_t e = state[4];
  for (std::size_t i = 0; i < 80; ++i) {
    std::uint32_t f = 0;
    std::uint32_t k = 0;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    // Taken before the shuffle below, which overwrites the values it needs.
    const std::uint32_t next = RotateLeft(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

Sha1Digest Sha1(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint32_t, 5> state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::size_t done = 0;
  // Subtracting cannot wrap, since `done` never passes `size`.
  for (; size - done >= kBlockSize; done += kBlockSize) {
    Compress(state, data + done);
  }
  // The rest, the 0x80 that ends the message, zeros, and the length: one block or two.
  std::uint8_t tail[kBlockSize * 2] = {};
  const std::size_t rest = size - done;
  // Empty input may come with a null `data`, which memcpy must not be given even for zero bytes.
  if (rest != 0) {
    std::memcpy(tail, data + done, rest);
  }
  tail[rest] = 0x80;
  // A rest of 55 bytes makes exactly 64 and fits one block; 56 makes 65 and takes two.
  const std::size_t tail_size = rest + 1 + kLengthSize <= kBlockSize ? kBlockSize : kBlockSize * 2;
  const std::uint64_t bits = static_cast<std::uint64_t>(size) * 8;
  for (std::size_t i = 0; i < kLengthSize; ++i) {
    // Lowest byte last: a 3-byte message has 24 bits, so tail[63] is 24.
    tail[tail_size - 1 - i] = static_cast<std::uint8_t>(bits >> (i * 8));
  }
  for (std::size_t at = 0; at < tail_size; at += kBlockSize) {
    Compress(state, tail + at);
  }
  Sha1Digest digest{};
  for (std::size_t i = 0; i < kSha1Size; ++i) {
    // Highest byte of each word first: byte 5 is state[1] shifted right by 16.
    digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
  }
  return digest;
}

}  // namespace extract
