#pragma once
// The one-byte fcntl lock description every lock of the program's files
// uses: a lock stands for a byte, never a range, so that locks at different
// bytes of one file never meet.

#include <fcntl.h>

// A description of type (F_RDLCK, F_WRLCK or F_UNLCK) at the byte offset.
inline struct flock OneByteLock(short type, off_t offset)
{
    struct flock lock { };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    return lock;
}
