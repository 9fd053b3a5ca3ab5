/*
 * Reads a whole file into a string and saves one through WholeFileWrite, turning each failure into
 * an Exception that names the path and the system's reason. A read of a missing file gives false
 * instead, and the Fd guard closes the descriptor even when an exception leaves the scope.
 */
#include "FileBytes.h"

#include "Exception.h"
#include "WholeFileWrite.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int error) { return std::strerror(error); }

[[noreturn]] void ReadFailed(const std::string& path, int error) {
    throw Exception("Cannot read file " + path + ": " + Reason(error));
}

[[noreturn]] void SaveFailed(const std::string& path, int error) {
    throw Exception("Cannot save file " + path + ": " + Reason(error));
}

// Closes the descriptor on every path out of a scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        if (errno == ENOENT) return false;
        ReadFailed(path, errno);
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) ReadFailed(path, errno);
    // A folder opens read-only without error, so it is refused here with EISDIR before any read is
    // tried.
    if (S_ISDIR(st.st_mode)) ReadFailed(path, EISDIR);
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            // A failed read leaves bytes empty, never a partial text.
            bytes.clear();
            ReadFailed(path, error);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
    // Replace lets a pipe, a device or a dangling link in the file's place be overwritten instead
    // of refused.
    const WholeFileWrite::Outcome saved = WholeFileWrite::Write(path, bytes, WholeFileWrite::OddPlaces::Replace);
    if (!saved.Saved())
        SaveFailed(path, saved.error);
}
