#include "WholeFileWrite.h"

#include "WholeFileWriteOs.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

namespace WholeFileWrite {
namespace {

Outcome Failed(Step step, int error) { return Outcome{step, error}; }

// Whether the file a link names stands in the link's own folder.
bool SameFolder(const std::string& link, const std::string& target) {
    std::error_code error;
    const std::filesystem::path linkFolder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(link, error).parent_path(), error);
    if (error) return false;
    const std::filesystem::path targetFolder = std::filesystem::weakly_canonical(
        std::filesystem::path(target).parent_path(), error);
    return !error && linkFolder == targetFolder;
}

Outcome WriteBeside(const std::string& path, std::string_view bytes, OddPlaces odd) {
    if (path.empty())
        return Failed(Step::NoPath, ENOENT);
    const Os::Place place = Os::Examine(path);
    std::string target = path;
    bool existed = false;
    switch (place.kind) {
    case Os::Kind::Missing:
        break;
    case Os::Kind::Unknown:
        return Failed(Step::Examine, errno);
    case Os::Kind::Folder:
        return Failed(Step::Folder, EISDIR);
    case Os::Kind::DanglingLink:
        if (odd == OddPlaces::Refuse)
            return Failed(Step::DanglingLink, 0);
        break; // the link itself is replaced by the new file
    case Os::Kind::Other:
        if (odd == OddPlaces::Refuse)
            return Failed(Step::NotRegular, 0);
        [[fallthrough]];
    case Os::Kind::Regular:
        existed = true;
        // The file a link names is replaced, beside it; the link stays.
        if (place.link && !Os::Resolve(path, target))
            return Failed(Step::Examine, errno);
        if (place.link && odd == OddPlaces::Refuse && !SameFolder(path, target))
            return Failed(Step::OtherFolder, 0);
        break;
    }
    // Refused before a byte is written: a write past the limit would raise SIGXFSZ.
    if (!Os::FitsFileSizeLimit(bytes.size()))
        return Failed(Step::TooLarge, EFBIG);

    std::string created;
    const int fd = Os::CreateBeside(target, created);
    if (fd < 0)
        return Failed(Step::Create, errno);
    const auto abandon = [&](Step step) {
        const int error = errno;
        Os::Close(fd);
        Os::Remove(created);
        return Failed(step, error);
    };
    if (existed && !Os::SetMode(fd, place.mode))
        return abandon(Step::Permissions);
    if (!Os::WriteAll(fd, bytes.data(), bytes.size()))
        return abandon(Step::Write);
    if (!Os::Sync(fd))
        return abandon(Step::Sync);
    if (!Os::Close(fd)) {
        const int error = errno;
        Os::Remove(created);
        return Failed(Step::Close, error);
    }
    if (!Os::Rename(created, target)) {
        const int error = errno;
        Os::Remove(created);
        return Failed(Step::Rename, error);
    }
    // Makes the rename itself durable; the file is whole either way, so this is not checked.
    Os::SyncFolderOf(target);
    return Outcome{};
}

} // namespace

Outcome Write(const std::string& path, std::string_view bytes, OddPlaces odd) noexcept {
    try {
        return WriteBeside(path, bytes, odd);
    } catch (const std::bad_alloc&) {
        // Only the names of the files take memory, before the new file is made.
        return Failed(Step::Create, ENOMEM);
    } catch (...) {
        return Failed(Step::Create, EIO);
    }
}

} // namespace WholeFileWrite
