// The INI store's saves in-process: every step of the whole-file write made to fail through the
// writer's test seam (WholeFileWriteOs.h), what stands in the file's place at the save, and the
// read of a socket. Each failure or refusal leaves the file byte for byte, leaves nothing beside
// it, answers false from WriteIniFile and writes a debug line that says why; TIniFiles::Save
// still answers true, as its callers have always been told.
#include "CatalogueFixtures.h"
#include "IniFileText.h"
#include "LogCapture.h"
#include "ScratchFileSystem.h"
#include "TIniFiles.h"
#include "WholeFileWriteOs.h"
#include "WorkingFiles.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using namespace CatalogueFixture;
namespace fs = std::filesystem;

namespace {

const QString MainIni = QStringLiteral("main.ini");
const QString Section = QStringLiteral("Public");
const QString Key = QStringLiteral("comport");
const QByteArray OldText = "# by hand\r\n[Public]\r\npublic_comport = 3\r\npublic_other = \"x y\"\r\n";

std::vector<std::string> FilesHere() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool HasLineWith(const LogCapture& log, const std::string& part) {
    const std::vector<std::string> lines = log.Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::string Joined(const LogCapture& log) {
    std::string text;
    for (const std::string& line : log.Lines())
        text += "\n  " + line;
    return text;
}

// The port written as a port scan writes it.
void SaveAPort() {
    TIniFiles ini(MainIni);
    ini.SetIntValue(Section, Key, 12);
    EXPECT_TRUE(ini.Save(ini.FileName())); // true whatever became of the file, as ever
}

class IniSave : public ::testing::Test {
protected:
    void TearDown() override { WholeFileWrite::Os::FailNextForTests(WholeFileWrite::Step::None, 0); }
    WorkingFolder folder;
};

} // namespace

TEST_F(IniSave, EveryStepThatFailsLeavesTheFileAsItWasAndSaysWhy) {
    using WholeFileWrite::Step;
    struct Case {
        Step step;
        int error;
        const char* why;
    };
    const Case cases[] = {
        {Step::Create, EROFS, "no file can be created beside it (Read-only file system)"},
        {Step::Write, ENOSPC, "writing the new file beside it failed (No space left on device)"},
        {Step::Sync, EIO, "the new file beside it cannot be flushed to disk (Input/output error)"},
        {Step::Close, EDQUOT, "the new file beside it cannot be closed (Disk quota exceeded)"},
        {Step::Rename, EBUSY, "the new file cannot be put in its place (Device or resource busy)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteFile(MainIni, OldText);
        const LogCapture log;
        WholeFileWrite::Os::FailNextForTests(c.step, c.error);
        SaveAPort();
        EXPECT_EQ(ReadFile(MainIni), OldText);
        EXPECT_EQ(FilesHere(), std::vector<std::string>{"main.ini"});
        EXPECT_TRUE(log.Contains("main: catalogue: main.ini not saved: " + std::string(c.why) +
                                 "; main.ini is left as it was"))
            << Joined(log);

        // The writer itself answers false.
        const auto table = IniFileText::ParseIniText("[public]\npublic_comport=12\n");
        WholeFileWrite::Os::FailNextForTests(c.step, c.error);
        EXPECT_FALSE(IniFileText::WriteIniFile(table.get(), MainIni));
        EXPECT_EQ(ReadFile(MainIni), OldText);
    }
    // Without a failure the same save goes through.
    SaveAPort();
    EXPECT_EQ(ReadFile(MainIni), QByteArray("[public]\npublic_comport=12\npublic_other=x y\n"));
    EXPECT_EQ(FilesHere(), std::vector<std::string>{"main.ini"});
}

TEST_F(IniSave, AFailedFirstSaveLeavesNoFileAtAll) {
    const LogCapture log;
    WholeFileWrite::Os::FailNextForTests(WholeFileWrite::Step::Write, ENOSPC);
    testing::internal::CaptureStderr();
    SaveAPort();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(FilesHere().empty());
    EXPECT_TRUE(HasLineWith(log, "main: catalogue: main.ini not saved: writing the new file beside it failed"));
}

TEST_F(IniSave, ASaveKeepsThePermissionsAndReplacesTheFileALinkNames) {
    WriteFile(QStringLiteral("real.ini"), OldText);
    fs::permissions("real.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.ini", "main.ini");
    SaveAPort();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("main.ini")));
    EXPECT_EQ(ReadFile(QStringLiteral("real.ini")), QByteArray("[public]\npublic_comport=12\npublic_other=x y\n"));
    EXPECT_EQ(fs::status("real.ini").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FilesHere(), (std::vector<std::string>{"main.ini", "real.ini"}));
}

// What stands in the file's place at the save, also when the store was not read from it: no
// regular file, a link to nothing and a link out of the folder are left alone, a folder too.
TEST_F(IniSave, WhatIsNoRegularFileOrALinkToNothingIsLeftAlone) {
    const auto table = IniFileText::ParseIniText("[public]\npublic_comport=12\n");
    {
        ASSERT_TRUE(ScratchFileSystem::MakeSocket("socket.ini"));
        const LogCapture log;
        EXPECT_FALSE(IniFileText::WriteIniFile(table.get(), QStringLiteral("socket.ini")));
        EXPECT_TRUE(fs::is_socket(fs::symlink_status("socket.ini")));
        EXPECT_TRUE(HasLineWith(log, "main: catalogue: socket.ini not saved: it is not a regular file")) << Joined(log);
    }
    {
        ASSERT_EQ(::mkfifo("pipe.ini", 0644), 0);
        const LogCapture log;
        EXPECT_FALSE(IniFileText::WriteIniFile(table.get(), QStringLiteral("pipe.ini")));
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status("pipe.ini")));
        EXPECT_TRUE(HasLineWith(log, "main: catalogue: pipe.ini not saved: it is not a regular file")) << Joined(log);
    }
    {
        fs::create_symlink("missing/target.ini", "dangling.ini");
        fs::create_symlink("loop.ini", "loop.ini");
        const LogCapture log;
        EXPECT_FALSE(IniFileText::WriteIniFile(table.get(), QStringLiteral("dangling.ini")));
        EXPECT_FALSE(IniFileText::WriteIniFile(table.get(), QStringLiteral("loop.ini")));
        EXPECT_EQ(fs::read_symlink("dangling.ini"), fs::path("missing/target.ini"));
        EXPECT_FALSE(fs::exists(fs::symlink_status("missing")));
        EXPECT_TRUE(HasLineWith(log, "main: catalogue: dangling.ini not saved: it is a link to nothing")) << Joined(log);
        EXPECT_TRUE(HasLineWith(log, "main: catalogue: loop.ini not saved: it is a link to nothing")) << Joined(log);
    }
    {
        // A link out of the folder: what it names stays as it was, the link too.
        const fs::path outside = fs::temp_directory_path() / ("ini_save_outside_" + std::to_string(::getpid()));
        {
            std::ofstream(outside) << "[outside]\nkept=1\n";
        }
        fs::create_symlink(outside, "away.ini");
        const LogCapture log;
        EXPECT_FALSE(IniFileText::WriteIniFile(table.get(), QStringLiteral("away.ini")));
        EXPECT_EQ(ReadFile(QString::fromStdString(outside.string())), QByteArray("[outside]\nkept=1\n"));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status("away.ini")));
        EXPECT_TRUE(HasLineWith(log, "main: catalogue: away.ini not saved: it is a link to a file of another folder"))
            << Joined(log);
        std::error_code ignored;
        fs::remove(outside, ignored);
        fs::remove("away.ini", ignored);
    }
    {
        fs::create_directory("folder.ini");
        const LogCapture log;
        EXPECT_FALSE(IniFileText::WriteIniFile(table.get(), QStringLiteral("folder.ini")));
        EXPECT_TRUE(fs::is_directory("folder.ini"));
        EXPECT_TRUE(HasLineWith(log, "main: catalogue: folder.ini not saved: a folder stands in its place")) << Joined(log);
    }
    EXPECT_EQ(FilesHere(), (std::vector<std::string>{"dangling.ini", "folder.ini", "loop.ini", "pipe.ini", "socket.ini"}));
}

// A socket is read as what it is: no regular file, with the same debug line as the others.
TEST_F(IniSave, ASocketIsReadAsNoRegularFile) {
    ASSERT_TRUE(ScratchFileSystem::MakeSocket("main.ini"));
    const LogCapture log;
    const WorkingFiles::Contents read = WorkingFiles::ReadBounded(MainIni, IniFileText::FileLimit);
    EXPECT_FALSE(read.opened);
    EXPECT_EQ(read.note, QByteArray("main: catalogue: main.ini is not a regular file: taken as missing"));
    QFile file;
    EXPECT_FALSE(WorkingFiles::OpenForReading(file, MainIni));
    EXPECT_TRUE(log.Contains("main: catalogue: main.ini is not a regular file: taken as missing"));

    testing::internal::CaptureStderr();
    SaveAPort();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot parse file [main.ini]\n");
    EXPECT_TRUE(log.Contains("TIniFiles::Save: main.ini was not read: it is not written over"));
    EXPECT_TRUE(fs::is_socket(fs::symlink_status("main.ini")));
}
