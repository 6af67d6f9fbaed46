// Sha1 against digests made by another implementation: the standard's own examples, and lengths
// on each side of the block's edges, where the padding takes one block or two.
#include "extract/sha1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace d88test {
namespace {

std::string Hex(const extract::Sha1Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string Of(const std::string& text) {
  return Hex(extract::Sha1(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(Sha1, TheStandardsExamples) {
  EXPECT_EQ(Of(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Of("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(Of(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, LengthsAtTheBlocksEdges) {
  struct Case {
    std::size_t length;
    const char* digest;
  };
  const Case cases[] = {
      {1, "9842926af7ca0a8cca12604f945414f07b01e13d"},
      {55, "ddf57317ef34bfee3b6df83d359098930eb278bc"},  // the padding fits the block
      {56, "a0d492bb0fc889d0eca3bc137066ab6f4f74f369"},  // it takes a second
      {63, "c55856749bef509bdfe6bfebfc7bf4e793e82132"},
      {64, "bede92be29c3874e1b54ddc77988d606fc857a8e"},
      {65, "b05a80522b053d6dc7e0a517d0e70212c7dad11f"},
      {119, "504e27376a6e0f0dba8295b85cb25dc4dfa17d23"},
      {120, "82134b02fb3f702491be9bed581eeab59334acb2"},
      {128, "a09133e6730ffe899efb70204cb5646cd5dc24ee"},
      {1000, "4231a8a50a10fa9758db8ec71fdef855b751048a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<std::uint8_t> bytes(c.length);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    EXPECT_EQ(Hex(extract::Sha1(bytes.data(), bytes.size())), c.digest);
  }
}

}  // namespace
}  // namespace d88test
