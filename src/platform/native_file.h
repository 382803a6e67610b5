#pragma once
// The system side of reading a file (file_read.h): one open file under the
// read share rule, as the system names it. Used only inside the platform
// layer; posix/native_file.cpp and win32/native_file.cpp hold the two sides.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_read.h"

namespace rq::native {

// Opens `path` for reading under the share rule that lets others read but
// not write; only a regular file is opened. Throws EInOutError.
FileHandle openForReading(const std::string& path);
// A reader's close: its result tells nothing.
void closeReader(FileHandle file) noexcept;
// Up to n bytes from the current position, 0 at the end; retried when a
// signal cuts the call short. Throws EInOutError naming `path`.
std::size_t readSome(FileHandle file, char* buffer, std::size_t n, const std::string& path);
// The same from the file's byte `offset`, for readers that share one open
// file between threads.
std::size_t readSomeAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n,
                       const std::string& path);
// The file's size now, or 0 when the system does not say.
std::uint64_t currentSize(FileHandle file) noexcept;
LockedReadFile::Stamp stampOf(FileHandle file, const std::string& path);
void rewindTo0(FileHandle file, const std::string& path);
// Tells the system the file is read from start to end (only advice).
void adviseSequential(FileHandle file) noexcept;
bool nameExists(const std::string& path);

}  // namespace rq::native
