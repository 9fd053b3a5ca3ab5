/*
 * Makes the POSIX calls behind WholeFileWrite: lstat and stat classify a path, realpath resolves
 * links, and an O_EXCL temporary file named after the target in its folder is filled, fsynced,
 * closed and renamed over the target. Create, Write, Sync, Close and Rename each first ask
 * Injected whether the test seam armed them; if so they fail with the armed error, Write after
 * writing half of its bytes and Close after really closing. Interrupted calls are retried where
 * repeating them is harmless.
 */
#include "WholeFileWriteOs.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFileWrite::Os {
namespace {

// The test seam: the step whose next call fails, and the error it fails with.
std::atomic<Step> armedStep{Step::None};
std::atomic<int> armedError{0};

// Whether the next call of step is to fail; its error when it is (the seam is then cleared).
bool Injected(Step step, int& error) {
    // The relaxed load is a cheap check; the compare-exchange lets only one caller consume an
    // arming, so it fires exactly once.
    Step expected = step;
    if (armedStep.load(std::memory_order_relaxed) != step ||
        !armedStep.compare_exchange_strong(expected, Step::None))
        return false;
    // FailNextForTests stores the error before the step, so a caller that sees the step also sees
    // its error.
    error = armedError.load();
    return true;
}

// "cfg/main.ini" gives "cfg", "main.ini" gives "." and "/main.ini" gives "/".
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes bytes until n are written or a write fails.
bool WriteUpTo(int fd, const char* data, std::size_t n, std::size_t& done) {
    while (done < n) {
        const ssize_t w = ::write(fd, data + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return false;
        if (w == 0) {
            // A regular file takes at least one byte of a write or says why not.
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace

Place Examine(const std::string& path) {
    Place place;
    struct stat seen {};
    // lstat looks at the path itself, so a symbolic link is seen as a link and not as what it
    // names.
    if (::lstat(path.c_str(), &seen) != 0) {
        place.kind = errno == ENOENT ? Kind::Missing : Kind::Unknown;
        return place;
    }
    place.link = S_ISLNK(seen.st_mode);
    // stat follows the chain; ENOENT means it ends at nothing and ELOOP that it loops, and both
    // count as a dangling link.
    if (place.link && ::stat(path.c_str(), &seen) != 0) {
        place.kind = errno == ENOENT || errno == ELOOP ? Kind::DanglingLink : Kind::Unknown;
        return place;
    }
    // The bits come from what the link names when the path is a link, and include setuid, setgid
    // and sticky (07777).
    place.mode = seen.st_mode & 07777;
    place.kind = S_ISREG(seen.st_mode) ? Kind::Regular : S_ISDIR(seen.st_mode) ? Kind::Folder : Kind::Other;
    return place;
}

bool Resolve(const std::string& path, std::string& resolved) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return false;
    resolved = real;
    std::free(real);
    return true;
}

int CreateBeside(const std::string& target, std::string& created) {
    static std::atomic<unsigned> counter{0};
    int injected = 0;
    if (Injected(Step::Create, injected)) {
        errno = injected;
        return -1;
    }
    // For target "cfg/main.ini" in process 42 the names are "cfg/.main.ini.tmp42-N", where N comes
    // from a counter shared by every call of this process.
    const std::string stem =
        FolderOf(target) + "/." + BaseNameOf(target) + ".tmp" + std::to_string(::getpid()) + "-";
    // Only EEXIST moves on to the next name; any other error is returned at once, and 100 taken
    // names end in EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = stem + std::to_string(counter.fetch_add(1));
        int fd = -1;
        do
            fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool SetMode(int fd, mode_t mode) { return ::fchmod(fd, mode) == 0; }

bool FitsFileSizeLimit(std::size_t size) {
    rlimit limit{};
    // No limit, or a limit that cannot be read, counts as fitting.
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    // With a limit of 1000 bytes, a text of 1000 bytes fits and one of 1001 is refused.
    return static_cast<rlim_t>(size) <= limit.rlim_cur;
}

bool WriteAll(int fd, const char* data, std::size_t n) {
    std::size_t done = 0;
    int injected = 0;
    if (Injected(Step::Write, injected)) {
        // Half of it goes to disk, then the disk is full.
        if (!WriteUpTo(fd, data, n / 2, done))
            return false;
        // errno is set after the half write, so the caller reports the armed error and not one of
        // the real writes.
        errno = injected;
        return false;
    }
    return WriteUpTo(fd, data, n, done);
}

bool Sync(int fd) {
    int injected = 0;
    if (Injected(Step::Sync, injected)) {
        errno = injected;
        return false;
    }
    int r = -1;
    do
        r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

bool Close(int fd) {
    // A close that is interrupted has closed the descriptor all the same on Linux: never again.
    const bool closed = ::close(fd) == 0 || errno == EINTR;
    int injected = 0;
    // The injection is checked after the real close, so a made-up failure never leaves the
    // descriptor open.
    if (Injected(Step::Close, injected)) {
        errno = injected;
        return false;
    }
    return closed;
}

bool Rename(const std::string& from, const std::string& to) {
    int injected = 0;
    if (Injected(Step::Rename, injected)) {
        errno = injected;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void Remove(const std::string& path) {
    // unlink may change errno; restoring it keeps the error of the step that failed for the
    // caller's report.
    const int saved = errno;
    ::unlink(path.c_str());
    errno = saved;
}

void SyncFolderOf(const std::string& path) {
    // Opening or fsyncing the folder may fail; either way the renamed file is already whole.
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void FailNextForTests(Step step, int error) noexcept {
    armedError.store(error);
    armedStep.store(step);
}

} // namespace WholeFileWrite::Os
