// StatusWordOf: a look-up in the table of words.
#include "d88/sector_status.h"

namespace d88 {

const char* StatusWordOf(std::uint8_t status) {
  for (const StatusWord& row : kStatusWords) {
    if (row.status == status) {
      return row.word;
    }
  }
  return kOtherStatusWord;
}

}  // namespace d88
