// The values of a sector record's status byte (record byte 0x08) and the one word for each:
// what the disk controller said when the dumping tool read the sector. Whatever tells of a
// status (the console's messages, the account's JSON, the web page) names it by these words.
#ifndef D88CUT_D88_SECTOR_STATUS_H_
#define D88CUT_D88_SECTOR_STATUS_H_

#include <cstdint>

namespace d88 {

inline constexpr std::uint8_t kStatusNormal = 0x00;
inline constexpr std::uint8_t kStatusDeletedData = 0x10;  // read well; a deleted-data mark
inline constexpr std::uint8_t kStatusIdCrcError = 0xA0;
inline constexpr std::uint8_t kStatusDataCrcError = 0xB0;
inline constexpr std::uint8_t kStatusNoAddressMark = 0xE0;
inline constexpr std::uint8_t kStatusNoDataMark = 0xF0;

// A status byte's value and its word: lower-case, with underscores, never changed once given,
// since logs keep it.
struct StatusWord {
  std::uint8_t status;
  const char* word;
};

inline constexpr StatusWord kStatusWords[] = {
    {kStatusNormal, "normal"},
    {kStatusDeletedData, "deleted_data"},
    {kStatusIdCrcError, "id_crc_error"},
    {kStatusDataCrcError, "data_crc_error"},
    {kStatusNoAddressMark, "no_address_mark"},
    {kStatusNoDataMark, "no_data_mark"},
};

// Any other value: a code of the dumping tool's own, which says only that the read failed.
inline constexpr char kOtherStatusWord[] = "read_error";

// The word for `status`.
const char* StatusWordOf(std::uint8_t status);

}  // namespace d88

#endif  // D88CUT_D88_SECTOR_STATUS_H_
