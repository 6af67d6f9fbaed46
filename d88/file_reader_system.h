// The system side of FileReader: what each platform provides, in file_reader_posix.cpp and
// file_reader_windows.cpp, one of which the build picks. Private to the reader.
#ifndef D88CUT_D88_FILE_READER_SYSTEM_H_
#define D88CUT_D88_FILE_READER_SYSTEM_H_

#include <cstdint>

#include "d88/file_reader.h"

namespace d88::system {

// Opens `path` (UTF-8 on Windows, bytes elsewhere) for reading; false, and why in `failure`,
// when it does not open or is a directory.
bool OpenFile(const char* path, OpenedFile& file, OpenFailure& failure);
void CloseFile(std::intptr_t handle);

// Each read returns the bytes read, 0 at the end of the file, or -1 when the read failed.
// Reads at an absolute position, leaving no position behind (a file that can seek).
std::int64_t ReadAt(std::intptr_t handle, std::int64_t position, std::uint8_t* destination,
                    std::int64_t count);
// Reads on from where the last read ended (a stream).
std::int64_t ReadNext(std::intptr_t handle, std::uint8_t* destination, std::int64_t count);

}  // namespace d88::system

#endif  // D88CUT_D88_FILE_READER_SYSTEM_H_
