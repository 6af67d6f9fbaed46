// MessageText: the tool's Shift_JIS decoded as the page's decoder reads it. Only what the
// messages use is known, so that the page carries no full table: ASCII, half-width katakana,
// hiragana and katakana by their ranges, and the other characters of messages.h by a table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "web/account_json.h"

namespace web {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The double-byte characters of the messages other than kana: Shift_JIS code, Unicode.
struct Character {
  std::uint16_t code;
  char32_t unicode;
};
constexpr Character kCharacters[] = {
    {0x815B, 0x30FC}, {0x88E1, 0x9055}, {0x899F, 0x62BC}, {0x8A4A, 0x958B}, {0x8B4C, 0x8A18},
    {0x8BF3, 0x7A7A}, {0x8CA0, 0x6A29}, {0x8CC0, 0x9650}, {0x8CC2, 0x500B}, {0x8CE3, 0x5F8C},
    {0x8D86, 0x53F7}, {0x8D9E, 0x8FBC}, {0x8DA1, 0x4ECA}, {0x8DC5, 0x6700}, {0x8DED, 0x524A},
    {0x8E63, 0x6B8B}, {0x8E67, 0x4F7F}, {0x8EAF, 0x8B58}, {0x8EE6, 0x53D6}, {0x8F49, 0x7D42},
    {0x8F6F, 0x51FA}, {0x8F80, 0x6E96}, {0x8F89, 0x521D}, {0x8F91, 0x66F8}, {0x8F9C, 0x9664},
    {0x8FE3, 0x4E0A}, {0x8FF3, 0x72B6}, {0x90D8, 0x5207}, {0x90E0, 0x8AAC}, {0x90E6, 0x5148},
    {0x90EA, 0x5C02}, {0x914F, 0x524D}, {0x91AB, 0x8DB3}, {0x91B1, 0x7D9A}, {0x91D4, 0x614B},
    {0x91E5, 0x5927}, {0x926D, 0x77E5}, {0x9275, 0x7F6E}, {0x9286, 0x4E2D}, {0x92B2, 0x8ABF},
    {0x92B4, 0x8D85}, {0x92B7, 0x9577}, {0x93AA, 0x982D}, {0x93AF, 0x540C}, {0x93C7, 0x8AAD},
    {0x93E0, 0x5185}, {0x9446, 0x8A8D}, {0x94D4, 0x756A}, {0x9557, 0x6A19}, {0x95C2, 0x9589},
    {0x96BC, 0x540D}, {0x96BE, 0x660E}, {0x9765, 0x5BB9}, {0x9770, 0x7528}, {0x97CD, 0x529B},
    {0x985E, 0x9332},
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsLeadByte(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

char32_t DoubleByte(std::uint16_t code) {
  if (code >= 0x829F && code <= 0x82F1) {
    return 0x3041 + (code - 0x829F);  // hiragana
  }
  if (code >= 0x8340 && code <= 0x837E) {
    return 0x30A1 + (code - 0x8340);  // katakana, up to the gap at 7F
  }
  if (code >= 0x8380 && code <= 0x8396) {
    return 0x30E0 + (code - 0x8380);
  }
  for (const Character& row : kCharacters) {
    if (row.code == code) {
      return row.unicode;
    }
  }
  return kReplacement;
}

void AppendShiftJis(std::string& out, const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < 0x80) {
      AppendUtf8(out, byte);
    } else if (byte >= 0xA1 && byte <= 0xDF) {
      AppendUtf8(out, 0xFF61 + (byte - 0xA1));  // half-width katakana
    } else if (IsLeadByte(byte) && i + 1 < bytes.size()) {
      const auto trail = static_cast<std::uint8_t>(bytes[++i]);
      AppendUtf8(out, DoubleByte(static_cast<std::uint16_t>((byte << 8) | trail)));
    } else {
      AppendUtf8(out, kReplacement);
    }
  }
}

// The length of the well-formed UTF-8 sequence at `at`, or 0: no overlong form, no surrogate,
// nothing past U+10FFFF.
std::size_t SequenceLength(const std::string& bytes, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  std::size_t length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() - at < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) {
      return 0;
    }
    c = (c << 6) | (next & 0x3F);
  }
  const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
  return c >= least && c <= 0x10FFFF && !surrogate ? length : 0;
}

}  // namespace

std::string ValidUtf8(const std::string& bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = SequenceLength(bytes, at);
    if (length == 0) {
      AppendUtf8(out, kReplacement);
      ++at;
    } else {
      out.append(bytes, at, length);
      at += length;
    }
  }
  return out;
}

std::string MessageText(const extract::MessageEntry& entry) {
  const extract::system::Message message = extract::Compose(entry);
  std::string text;
  AppendShiftJis(text, message.before);
  text += ValidUtf8(message.name);
  AppendShiftJis(text, message.after);
  return text;
}

}  // namespace web
