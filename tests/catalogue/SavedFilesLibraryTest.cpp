// What the built library writes and what it meets in a file's place, each case in a child process
// of its own (ChildRun) that a watchdog ends:
//
// - main.ini, saved after a successful port scan, is never emptied nor cut when the save fails:
//   on a full file system, in a folder where no file can be created (an inode-less and a
//   read-only file system: both hold for root), under a file-size limit; the old file stays
//   byte for byte, a debug line says why, and the scan still succeeds;
// - a dangling link as main.ini makes the save create nothing outside the working folder;
// - the costliest codec.ini within its bound is read at InitText and InitDbText without a
//   debug line refusing it, and one byte more is refused; the child's time and memory caps only
//   catch a read without end (what such a file costs, catalogue_bench codec measures).
//
// The small file systems are tmpfs mounts in a mount namespace of the child's own
// (tests/support/ScratchFileSystem.h); where the system allows none, those cases are skipped.
#include "CatalogueFixtures.h"
#include "ChildRun.h"
#include "IniFileText.h"
#include "LogCapture.h"
#include "PortScan.h"
#include "ScratchFileSystem.h"
#include "SelectionFixture.h"
#include "SelectionLibrary.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace CatalogueFixture;
using PortScan::HasLineWith;
using PortScan::Joined;
namespace fs = std::filesystem;

namespace {

constexpr auto ScanLimit = std::chrono::seconds(60);
constexpr auto CallLimit = std::chrono::seconds(30);
constexpr long MemoryCapKb = 1024 * 1024;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A main.ini as a user may keep it: more than the one key, with comments and blanks, so that
// any rewrite shows.
std::string OldMainIni(std::size_t atLeast = 0) {
    std::string text = "# written by hand\r\n[Public]\r\nPUBLIC_COMPORT = 3\r\n\r\npublic_language = \"ita\"\r\n";
    for (int i = 0; text.size() < atLeast; ++i)
        text += "public_setting" + std::to_string(i) + " = value of setting " + std::to_string(i) + "\r\n";
    return text;
}

// A main.ini in the store's own form without the port, as long as it can be up to size: the
// save makes it longer by the port's line.
std::string StoreFormMainIni(std::size_t size) {
    std::string text = "[public]\npublic_language=ita\n";
    for (int i = 0;; ++i) {
        const std::string line = "public_setting" + std::to_string(i) + "=value of setting " + std::to_string(i) + "\n";
        if (text.size() + line.size() > size)
            return text;
        text += line;
    }
}

// The files of a folder, sorted.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SavedFiles : public ::testing::Test {
protected:
    static void ExpectAnswered(const ChildRun::Outcome& o) {
        EXPECT_TRUE(o.exited) << o.report;
        EXPECT_EQ(o.code, 0) << o.report;
    }

    void SkipWithoutScratchFileSystems() {
        std::string why;
        if (!ScratchFileSystem::Available(&why))
            GTEST_SKIP() << "no file system of the test's own can be mounted here (" << why
                         << "); the injected failures of IniSaveTest cover the same steps";
    }

    // A scan whose save meets a small file system mounted at "fs" in the working folder, made
    // ready by prepare (inside the mount, which is the scan's working folder): main.ini must be
    // left byte for byte, nothing else left beside it, and a debug line must say why with the
    // words given.
    void ExpectMainIniKept(const std::string& mountOptions, const std::string& old,
                           const std::function<bool(std::string& why)>& prepare, const std::string& because) {
        const fs::path root = folder.Root();
        fs::create_directory(root / "fs");
        const ChildRun::Outcome o = ChildRun::Run(
            [&](std::string& report) {
                std::string why;
                if (!ScratchFileSystem::EnterOwnMounts(why) ||
                    !ScratchFileSystem::MountTmpfs((root / "fs").string(), mountOptions, why)) {
                    report = why;
                    return 2;
                }
                fs::current_path(root / "fs");
                WriteAll("main.ini", old);
                if (ReadAll("main.ini") != old) {
                    report = "main.ini could not be written before the scan";
                    return 5;
                }
                if (!prepare(why)) {
                    report = why;
                    return 6;
                }
                if (const int said = PortScan::Saying(root, report, {"main: catalogue: main.ini not saved: " + because});
                    said != 0)
                    return said;
                if (ReadAll("main.ini") != old) {
                    report = "main.ini is now [" + ReadAll("main.ini") + "]";
                    return 7;
                }
                if (FilesIn(".") != std::vector<std::string>{"main.ini"}) {
                    report = "left beside main.ini:" + Joined(FilesIn("."));
                    return 8;
                }
                return 0;
            },
            ScanLimit, MemoryCapKb);
        ExpectAnswered(o);
    }

    WorkingFolder folder;
};

} // namespace

// A file system with no room for another byte: the new file beside main.ini cannot be written.
TEST_F(SavedFiles, AFullFileSystemLeavesMainIniAsItWas) {
    SkipWithoutScratchFileSystems();
    // One page of room, which main.ini takes.
    ExpectMainIniKept(
        "size=4k", OldMainIni(), [](std::string&) { return true; }, "writing the new file beside it failed (No space left on device)");
}

// A folder where no file can be created, though main.ini itself could be written (a file
// system without a free inode): no save at all, never main.ini rewritten in place. Its room
// (two pages) is less than the new text takes, so a rewrite in place would also cut it.
TEST_F(SavedFiles, AFolderWhereNoFileCanBeCreatedLeavesMainIniAsItWas) {
    SkipWithoutScratchFileSystems();
    ExpectMainIniKept(
        "size=8k,nr_inodes=2", StoreFormMainIni(8192 - 8), [](std::string&) { return true; },
        "no file can be created beside it (No space left on device)");
}

// A read-only file system: nothing can be created in it, root included.
TEST_F(SavedFiles, AReadOnlyFolderLeavesMainIniAsItWas) {
    SkipWithoutScratchFileSystems();
    const fs::path mount = folder.Root() / "fs";
    ExpectMainIniKept(
        "size=64k", OldMainIni(),
        [&](std::string& why) { return ScratchFileSystem::RemountReadOnly(mount.string(), why); },
        "no file can be created beside it (Read-only file system)");
}

// A folder the process may not create files in, while main.ini itself is its to write (a
// read-only folder): no save, never main.ini rewritten in place. Permissions do not bind root,
// so a test run as root drops to an unprivileged user for the scan (and back for the cleanup).
TEST_F(SavedFiles, AFolderTheProcessMayNotWriteInLeavesMainIniAsItWas) {
    constexpr uid_t Nobody = 65534;
    const bool root = ::geteuid() == 0;
    const std::string old = OldMainIni(3000);
    fs::create_directory("ro");
    WriteAll("ro/main.ini", old);
    if (root) {
        ASSERT_EQ(::chown("ro/main.ini", Nobody, Nobody), 0);
    }
    fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const fs::path outside = folder.Root();
    const ChildRun::Outcome o = ChildRun::Run(
        [&](std::string& report) {
            fs::current_path(outside / "ro");
            const auto dropRights = [&](const std::string& port, std::string& why) {
                if (!root)
                    return true;
                // The port is the device's, which the user must open; the saved user stays
                // root, to take the rights back afterwards.
                if (::chown(port.c_str(), Nobody, Nobody) != 0 || ::setgroups(0, nullptr) != 0 ||
                    ::setresgid(Nobody, Nobody, 0) != 0 || ::setresuid(Nobody, Nobody, 0) != 0) {
                    why = ScratchFileSystem::Errno("dropping to an unprivileged user");
                    return false;
                }
                return true;
            };
            // Root again before the data folder is removed.
            const auto takeRightsBack = [&] {
                if (root && (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0))
                    report += " the rights did not come back";
            };
            return PortScan::Saying(outside, report,
                              {"main: catalogue: main.ini not saved: no file can be created beside it (Permission denied)"},
                              dropRights, takeRightsBack);
        },
        ScanLimit, MemoryCapKb);
    const std::string now = ReadAll("ro/main.ini");
    const std::vector<std::string> files = FilesIn("ro");
    fs::permissions("ro", fs::perms::owner_all);
    ExpectAnswered(o);
    EXPECT_EQ(now, old);
    EXPECT_EQ(files, std::vector<std::string>{"main.ini"});
}

// A file-size limit below the new text: the save fails before a byte is written past it, so
// the process is not ended by SIGXFSZ (left at its default here), and main.ini stays whole.
TEST_F(SavedFiles, AFileSizeLimitLeavesMainIniWholeAndTheProcessRunning) {
    const std::string old = OldMainIni(3000);
    WriteAll("main.ini", old);
    const ChildRun::Outcome o = ChildRun::Run(
        [&](std::string& report) {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{2048, 2048};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                report = "setrlimit";
                return 2;
            }
            return PortScan::Saying(fs::current_path(), report, {"main: catalogue: main.ini not saved: ", "(File too large)"});
        },
        ScanLimit, MemoryCapKb);
    ExpectAnswered(o);
    EXPECT_EQ(ReadAll("main.ini"), old);
    std::vector<std::string> expected = {"main.ini"};
    EXPECT_EQ(FilesIn("."), expected);
}

// A dangling link as main.ini: the save would create the file it names, outside the working
// folder. It is refused with a debug line; the link stays as it was.
TEST_F(SavedFiles, ADanglingLinkAsMainIniCreatesNothingOutsideTheWorkingFolder) {
    const WorkingFolder outside; // another folder; the test's own comes back afterwards
    const fs::path target = outside.Root() / "elsewhere.ini";
    fs::current_path(folder.Root());
    fs::create_symlink(target, "main.ini");
    const ChildRun::Outcome o = ChildRun::Run(
        [&](std::string& report) {
            return PortScan::Saying(fs::current_path(), report, {"main: catalogue: main.ini not saved: it is a link to nothing"});
        },
        ScanLimit, MemoryCapKb);
    ExpectAnswered(o);
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("main.ini")));
    EXPECT_EQ(fs::read_symlink("main.ini"), target);
}

// The costliest codec.ini within the bound is read whole at InitText and InitDbText (what that
// costs, the benchmark measures: catalogue_bench codec), and one byte past it is refused as a
// whole with its debug line: the defaults apply.
TEST_F(SavedFiles, TheCostliestCodecIniWithinTheBoundIsReadAndOneByteMoreIsRefused) {
    WriteLanguage("ita", SampleTexts("ita"));
    WriteSharedTexts(DelimitedLine(1, "#F1=1#"), DelimitedLine(1, "kind one"));
    const std::string refusal =
        "main: catalogue: ./codec.ini holds more than " + std::to_string(IniFileText::FileLimit) + " bytes: refused";
    const struct {
        WorstCodecForm form;
        qint64 size;
        bool refused;
    } cases[] = {
        {WorstCodecForm::Sections, IniFileText::FileLimit, false},
        {WorstCodecForm::SectionsOfOneKey, IniFileText::FileLimit, false},
        {WorstCodecForm::Keys, IniFileText::FileLimit, false},
        {WorstCodecForm::Sections, IniFileText::FileLimit + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(WorstCodecFormName(c.form)) + ", " + std::to_string(c.size) + " bytes");
        WriteFile(QStringLiteral("codec.ini"), WorstCodecIni(c.form, c.size));
        const ChildRun::Outcome o = ChildRun::Run(
            [&](std::string& report) {
                const LogCapture log;
                SelectionLibrary lib;
                if (!lib.Loaded() || !lib.AllNamedBound()) {
                    report = "cannot bind the library: " + lib.Error();
                    return 2;
                }
                const auto initText = reinterpret_cast<decltype(&::InitText)>(lib.Symbol("InitText"));
                initText(Selection::Language, Selection::CodecOn);
                lib.initDbText(Selection::Language, Selection::CodecOn);
                if (c.refused && !HasLineWith(log.Lines(), refusal)) {
                    report = "no debug line refuses it:" + Joined(log.Lines());
                    return 3;
                }
                if (!c.refused && HasLineWith(log.Lines(), "codec.ini holds more than")) {
                    report = "refused within the bound:" + Joined(log.Lines());
                    return 4;
                }
                return 0;
            },
            CallLimit, MemoryCapKb);
        ExpectAnswered(o);
    }
}

// A file system that cannot be had here skips its cases instead of failing them; say so once.
TEST(SavedFilesSetting, ScratchFileSystemsAreAvailableOrTheirCasesAreSkipped) {
    std::string why;
    if (!ScratchFileSystem::Available(&why))
        GTEST_SKIP() << why;
    SUCCEED();
}
