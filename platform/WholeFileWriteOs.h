#pragma once
// The system's side of WholeFileWrite (WholeFileWritePosix.cpp): what stands in a file's place,
// the new file beside it, its writes, flush, close and rename. Each call gives false (or -1)
// with errno set on a failure.
//
// A test seam: FailNextForTests makes the next call of one step fail as the system would, so
// that every step's failure can be met without a full disk or a broken file system.
#include "WholeFileWrite.h"

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace WholeFileWrite::Os {

enum class Kind {
    Missing,      // nothing there (its folder exists)
    Regular,      // a regular file, or a link (chain) to one
    Folder,       // a folder, or a link to one
    Other,        // a socket, pipe, device ..., or a link to one
    DanglingLink, // a link whose chain ends at nothing (or loops)
    Unknown,      // cannot be examined: errno tells why
};

struct Place {
    Kind kind = Kind::Unknown;
    bool link = false;   // the path itself is a symbolic link
    mode_t mode = 0;     // the permission bits of what it names, when it is a regular file
};

Place Examine(const std::string& path);

// The path a link names with every link resolved; false when it cannot be had.
bool Resolve(const std::string& path, std::string& resolved);

// A new file beside target (in its folder), under a name no entry has (O_EXCL, never through
// a link), mode 0666 less the umask; its descriptor, or -1.
int CreateBeside(const std::string& target, std::string& created);

bool SetMode(int fd, mode_t mode);

// Whether a file of size bytes stays within the process's file-size limit.
bool FitsFileSizeLimit(std::size_t size);

// Writes all n bytes (again after a short write or an interruption); false on an error.
bool WriteAll(int fd, const char* data, std::size_t n);

bool Sync(int fd);

// Closes the descriptor in any case; false when the close reported an error.
bool Close(int fd);

bool Rename(const std::string& from, const std::string& to);

void Remove(const std::string& path);

// Makes the folder's entries durable (after a rename); failures are not reported.
void SyncFolderOf(const std::string& path);

// For tests only: the next call of step (Create, Write, Sync, Close or Rename) fails with
// error, once. A write that is made to fail first writes half of what it was given (a disk
// that fills up part-way), then fails at its next call. Step::None clears it.
void FailNextForTests(Step step, int error) noexcept;

} // namespace WholeFileWrite::Os
