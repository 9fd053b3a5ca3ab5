// The whole-file writer shared by the simulator (WriteFileAtomically) and the library (its INI
// files): the new file beside the old one, every step checked, the old file kept byte for byte
// when any step fails; what it does with a place that holds no regular file under each rule;
// the file-size limit met without SIGXFSZ; a full and a read-only file system of the test's own
// (skipped where none can be mounted) and every step made to fail through the test seam.
#include "ChildRun.h"
#include "Exception.h"
#include "FileBytes.h"
#include "ScratchFileSystem.h"
#include "WholeFileWrite.h"
#include "WholeFileWriteOs.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using WholeFileWrite::OddPlaces;
using WholeFileWrite::Step;

namespace {

std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// checks in a child process of its own (ChildRun), which return what went wrong ("" when
// nothing did). Far beyond what a case takes: only a child that hangs or grows without end
// comes near the limits.
void ExpectInChild(const std::function<std::string()>& checks) {
    const ChildRun::Outcome o = ChildRun::Run(
        [&](std::string& report) {
            report = checks();
            return report.empty() ? 0 : 1;
        },
        std::chrono::seconds(30), 256 * 1024);
    EXPECT_TRUE(o.exited) << o.report;
    EXPECT_EQ(o.code, 0) << o.report;
}

std::string Expect(bool ok, const std::string& what) { return ok ? "" : what + "; "; }

const std::string OldText = "[A]\r\nk=old\r\n\r\n";
const std::string NewText = "[A]\r\nk=new\r\n\r\n";

class WholeFileWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tarvico_wholefile_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        WholeFileWrite::Os::FailNextForTests(Step::None, 0);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string PathOf(const char* name) const { return (dir_ / name).string(); }

    void SkipWithoutScratchFileSystems() {
        std::string why;
        if (!ScratchFileSystem::Available(&why))
            GTEST_SKIP() << "no file system of the test's own can be mounted here (" << why
                         << "); the seam's cases cover the same steps";
    }

    fs::path dir_;
};

} // namespace

TEST_F(WholeFileWriteTest, ASaveReplacesTheWholeFileAndLeavesNothingBesideIt) {
    const std::string path = PathOf("main.ini");
    for (const OddPlaces odd : {OddPlaces::Refuse, OddPlaces::Replace}) {
        Put(path, OldText);
        EXPECT_TRUE(WholeFileWrite::Write(path, NewText, odd).Saved());
        EXPECT_EQ(Get(path), NewText);
        fs::remove(path);
        EXPECT_TRUE(WholeFileWrite::Write(path, NewText, odd).Saved()); // a missing file is created
        EXPECT_EQ(Get(path), NewText);
        EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{"main.ini"});
    }
    const WholeFileWrite::Outcome none = WholeFileWrite::Write("", NewText, OddPlaces::Refuse);
    EXPECT_EQ(none.failed, Step::NoPath);
}

TEST_F(WholeFileWriteTest, EveryStepThatFailsLeavesTheOldFileByteForByte) {
    const std::string path = PathOf("main.ini");
    // Longer than one write of half of it, so that the write that fails part-way leaves bytes.
    const std::string text(10000, 'n');
    const struct {
        Step step;
        int error;
    } cases[] = {{Step::Create, EROFS}, {Step::Write, ENOSPC}, {Step::Sync, EIO}, {Step::Close, EDQUOT},
                 {Step::Rename, EXDEV}};
    for (const OddPlaces odd : {OddPlaces::Refuse, OddPlaces::Replace}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.step));
            Put(path, OldText);
            WholeFileWrite::Os::FailNextForTests(c.step, c.error);
            const WholeFileWrite::Outcome o = WholeFileWrite::Write(path, text, odd);
            EXPECT_EQ(o.failed, c.step);
            EXPECT_EQ(o.error, c.error);
            EXPECT_EQ(Get(path), OldText);
            EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{"main.ini"});
        }
    }
    // The simulator's saves report it as before.
    Put(path, OldText);
    WholeFileWrite::Os::FailNextForTests(Step::Sync, EIO);
    try {
        WriteFileAtomically(path, text);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot save file " + path + ": Input/output error");
    }
    EXPECT_EQ(Get(path), OldText);
}

TEST_F(WholeFileWriteTest, WhatIsNoRegularFileIsRefusedOrReplacedAsTheRuleSays) {
    const fs::path here = fs::current_path();
    fs::current_path(dir_); // socket names are short relative ones
    ASSERT_TRUE(ScratchFileSystem::MakeSocket("socket.ini"));
    ASSERT_EQ(::mkfifo("pipe.ini", 0644), 0);
    fs::create_symlink("elsewhere/target.ini", "dangling.ini");
    fs::create_directory("folder.ini");
    fs::current_path(here);

    const struct {
        const char* name;
        Step refused;
    } cases[] = {{"socket.ini", Step::NotRegular}, {"pipe.ini", Step::NotRegular}, {"dangling.ini", Step::DanglingLink}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WholeFileWrite::Outcome o = WholeFileWrite::Write(PathOf(c.name), NewText, OddPlaces::Refuse);
        EXPECT_EQ(o.failed, c.refused);
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(PathOf(c.name))));
    }
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
    EXPECT_EQ(WholeFileWrite::Write(PathOf("folder.ini"), NewText, OddPlaces::Refuse).failed, Step::Folder);
    EXPECT_EQ(WholeFileWrite::Write(PathOf("folder.ini"), NewText, OddPlaces::Replace).failed, Step::Folder);
    EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"dangling.ini", "folder.ini", "pipe.ini", "socket.ini"}));

    // The simulator's rule, as before: the file takes the place, a dangling link included
    // (the link itself, not the file it names).
    for (const char* name : {"socket.ini", "pipe.ini", "dangling.ini"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(WholeFileWrite::Write(PathOf(name), NewText, OddPlaces::Replace).Saved());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(PathOf(name))));
        EXPECT_EQ(Get(PathOf(name)), NewText);
    }
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

// A text longer than the file-size limit is refused before a byte is written past it: the
// process is not ended by SIGXFSZ (at its default here) and the old file stays whole.
TEST_F(WholeFileWriteTest, AFileSizeLimitFailsCleanlyWithoutSigxfsz) {
    const std::string path = PathOf("main.ini");
    Put(path, OldText);
    ExpectInChild([&] {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{2048, 2048};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("setrlimit");
        const WholeFileWrite::Outcome o = WholeFileWrite::Write(path, std::string(4096, 'n'), OddPlaces::Refuse);
        std::string message;
        try {
            WriteFileAtomically(path, std::string(2049, 'n'));
        } catch (const Exception& e) {
            message = e.Message();
        }
        // At the limit it is written.
        const bool atLimit = WholeFileWrite::Write(PathOf("other.ini"), std::string(2048, 'n'), OddPlaces::Refuse).Saved();
        return Expect(o.failed == Step::TooLarge && o.error == EFBIG, "not refused as too large") +
               Expect(message == "Cannot save file " + path + ": File too large", "message " + message) +
               Expect(atLimit, "a text at the limit was not written");
    });
    EXPECT_EQ(Get(path), OldText);
    EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"main.ini", "other.ini"}));
}

// Real small file systems: a full one, one whose inodes are all taken (no file can be created
// but the old one could be written in place) and a read-only one.
TEST_F(WholeFileWriteTest, FullAndReadOnlyFileSystemsLeaveTheOldFileByteForByte) {
    SkipWithoutScratchFileSystems();
    const fs::path mount = dir_ / "fs";
    fs::create_directory(mount);
    const std::string path = (mount / "main.ini").string();
    const struct {
        const char* options;
        bool readOnly;
        Step step;
        int error;
    } cases[] = {{"size=4k", false, Step::Write, ENOSPC},
                 {"size=64k,nr_inodes=2", false, Step::Create, ENOSPC},
                 {"size=64k", true, Step::Create, EROFS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ExpectInChild([&] {
            std::string why;
            if (!ScratchFileSystem::EnterOwnMounts(why) || !ScratchFileSystem::MountTmpfs(mount.string(), c.options, why))
                return why;
            Put(path, OldText);
            if (c.readOnly && !ScratchFileSystem::RemountReadOnly(mount.string(), why))
                return why;
            const WholeFileWrite::Outcome o = WholeFileWrite::Write(path, NewText, OddPlaces::Refuse);
            std::string message;
            try {
                WriteFileAtomically(path, NewText);
            } catch (const Exception& e) {
                message = e.Message();
            }
            return Expect(o.failed == c.step, "failed at step " + std::to_string(static_cast<int>(o.failed))) +
                   Expect(o.error == c.error, std::string("error ") + std::strerror(o.error)) +
                   Expect(message == "Cannot save file " + path + ": " + std::strerror(c.error), "message " + message) +
                   Expect(Get(path) == OldText, "main.ini is now [" + Get(path) + "]") +
                   Expect(FilesIn(mount) == std::vector<std::string>{"main.ini"}, "files were left beside it");
        });
    }
}
