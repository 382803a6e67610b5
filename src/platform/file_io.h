#pragma once
// Whole-file reading and writing with the program's share rules: while a
// file is open, others may read it but not write it.
//  - On POSIX systems readers hold an open-file-description read lock and
//    writers a write lock; meeting another process's conflicting lock is a
//    sharing violation (code 32).
//  - On Windows the same rule is the share mode of the open: readers and
//    writers share reading only, and the system refuses a conflicting open
//    with its own error 32.
// Only regular files are read or replaced: a FIFO, a device or a folder is
// refused with an I/O error instead of being read forever. On POSIX systems
// symbolic links are followed, for reading and writing, only where the
// kernel's protected_symlinks rule would follow them: a link in a sticky,
// world-writable folder only when we or the folder's owner own it.
// Every failure is an EInOutError (io_error.h).
#include "platform/atomic_file_writer.h"
#include "platform/byte_buffer.h"
#include "platform/file_read.h"
