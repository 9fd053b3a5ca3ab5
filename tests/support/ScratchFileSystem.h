#pragma once
// Small file systems of a test's own, to meet a full disk and a folder where nothing can be
// created as they are, also when the tests run as root (whom permissions do not stop).
//
// Only in a child process (ChildRun, or a fork of one's own): the child takes a mount namespace
// of its own (as root; else through a user namespace of its own), so a tmpfs it mounts is seen
// by it alone and goes away with it, whatever the test leaves behind. Where the system allows
// neither (a container without the right), Available() says so and the test is skipped; the
// injected failures of the writer's test seam cover the same steps without a file system.
//
// Also a Unix-domain socket or a named pipe in a file's place.
#include "ChildRun.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace ScratchFileSystem {

inline std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

inline bool WriteProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Makes this (single-threaded) process's mounts its own; false with why when it cannot.
inline bool EnterOwnMounts(std::string& why) {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            why = Errno("unshare");
            return false;
        }
        // Files are created as the same user as outside.
        WriteProcFile("/proc/self/setgroups", "deny");
        if (!WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
            !WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n")) {
            why = Errno("uid_map");
            return false;
        }
    }
    // Nothing mounted from here on reaches the namespace the process came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = Errno("mount --make-rprivate /");
        return false;
    }
    return true;
}

// A tmpfs at folder (which must exist) with the mount options given ("size=4k,nr_inodes=2").
inline bool MountTmpfs(const std::string& folder, const std::string& options, std::string& why) {
    if (::mount("tarvico-scratch", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why = Errno(("mount tmpfs " + options).c_str());
        return false;
    }
    return true;
}

// Nothing can be created in it or written to it any more, root included.
inline bool RemountReadOnly(const std::string& folder, std::string& why) {
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
        why = Errno("remount read-only");
        return false;
    }
    return true;
}

// Whether a child can have mounts of its own and mount a tmpfs; why not, when it cannot.
inline bool Available(std::string* whyNot = nullptr) {
    static int known = -1;
    static std::string reason;
    if (known < 0) {
        char folder[] = "/tmp/tarvico-scratch-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            known = 0;
            reason = Errno("mkdtemp");
        } else {
            // Far beyond what a mount takes; only a child that hangs comes near them.
            const ChildRun::Outcome o = ChildRun::Run(
                [&](std::string& why) { return EnterOwnMounts(why) && MountTmpfs(folder, "size=4k", why) ? 0 : 1; },
                std::chrono::seconds(30), 256 * 1024);
            known = o.exited && o.code == 0 ? 1 : 0;
            reason = o.report.empty() ? "no reason given" : o.report;
            ::rmdir(folder);
        }
    }
    if (whyNot != nullptr)
        *whyNot = reason;
    return known == 1;
}

// A Unix-domain socket bound at path (relative to the working folder), as a program that
// serves on it leaves it; the descriptor is closed again, the socket file stays.
inline bool MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// A named pipe at path that nobody writes: an open for reading that waits for a writer waits
// for ever.
inline bool MakePipe(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

} // namespace ScratchFileSystem
