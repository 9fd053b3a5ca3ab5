// Files of the working folder that are not what they should be, through the built library: a
// named pipe without a writer or a socket in the place of a catalogue file, of codec.ini, of a
// vehicle table or of main.ini, and a codec.ini that is a link to /dev/zero. Each case loads the
// library in a child process of its own, which is ended (failing the case) when it outlives a
// generous time or its memory grows past a cap: a call that blocks or reads without end never
// hangs the test or takes the machine's memory.
#include "CatalogueFixtures.h"
#include "ChildRun.h"
#include "LogCapture.h"
#include "PortScan.h"
#include "ScratchFileSystem.h"
#include "SelectionFixture.h"
#include "SelectionLibrary.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace CatalogueFixture;
using PortScan::Joined;
namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t Car = 0;
// Far beyond what a case takes; only a call that never returns reaches it.
constexpr auto CallLimit = std::chrono::seconds(20);
constexpr auto ScanLimit = std::chrono::seconds(60);
// The child is ended when its resident memory grows this far past the test's.
constexpr long MemoryCapKb = 512 * 1024;
// What an endless codec.ini may cost at the most.
constexpr long EndlessFileBudgetKb = 200 * 1024;

// What can stand in a file's place without being a file: a named pipe nobody writes, and a
// socket as a program that serves on it leaves it.
struct OddKind {
    const char* name;
    bool (*make)(const std::string& path);
    fs::file_type type;
};
const OddKind OddKinds[] = {{"pipe", ScratchFileSystem::MakePipe, fs::file_type::fifo},
                            {"socket", ScratchFileSystem::MakeSocket, fs::file_type::socket}};

// One of them in the place of path (relative to the working folder), whatever stood there.
void MakeOdd(const OddKind& kind, const std::string& path) {
    const fs::path p = path;
    std::error_code ignored;
    fs::remove(p, ignored);
    fs::create_directories(p.parent_path().empty() ? fs::path(".") : p.parent_path());
    ASSERT_TRUE(kind.make(path)) << kind.name << " " << path;
}

bool IsOdd(const OddKind& kind, const std::string& path) { return fs::symlink_status(path).type() == kind.type; }

// The library's memory settles once it is loaded: a size of the process taken after it.
long ResidentKb() { return ChildRun::StatusKb("self", "VmRSS"); }
long PeakKb() { return ChildRun::StatusKb("self", "VmHWM"); }

void LimitAddressSpace() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitizer reserves terabytes of address space for itself; without one the child is
    // also held to the address space catalogue_bench gives its cases.
    const rlimit limit{rlim_t{4} << 30, rlim_t{4} << 30};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
}

class OddFiles : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(QStringLiteral("codec.ini"), CodecIni({{Selection::Language, "ita", "CP1258"}}));
        WriteLanguage("ita", SampleTexts("ita"));
        WriteSharedTexts(DelimitedLine(1, "#F1=1#"), DelimitedLine(1, "kind one"));
    }

    static void ExpectAnswered(const ChildRun::Outcome& o) {
        EXPECT_TRUE(o.exited) << o.report;
        EXPECT_EQ(o.code, 0) << o.report;
    }

    WorkingFolder folder;
};

} // namespace

// Taken as missing with the same debug line as a device or a folder: one of each way a file is
// read (expanded once, kept with its identity, unscrambled, read as it is), codec.ini itself and
// the vehicle database's maker table, without which the database does not open.
TEST_F(OddFiles, APipeOrASocketInAFilesPlaceIsTakenAsMissingWithItsDebugLine) {
    const std::string makerTable = std::string(VehicleDb::CarFolder) + "/" + VehicleDb::MakerFile;
    // Each named as the library names it.
    const std::string files[] = {"text/ita/ecu.zip",  "text/ita/attiva.zip", "text/ita/errsae.zip", "text/tipoatt.txt",
                                 "text/ita/carb.txt", "./codec.ini",         makerTable};
    for (const OddKind& kind : OddKinds) {
        for (const std::string& file : files) {
            SCOPED_TRACE(std::string(kind.name) + " as " + file);
            WorkingFolder inner;
            SetUp();
            Selection::SelectionDatabase().WriteTo(VehicleDb::CarFolder);
            Selection::WriteTexts();
            ASSERT_NO_FATAL_FAILURE(MakeOdd(kind, file));
            const bool makersListed = file != makerTable;
            const ChildRun::Outcome o = ChildRun::Run(
                [&](std::string& report) {
                    const LogCapture log;
                    SelectionLibrary lib;
                    if (!lib.Loaded() || !lib.AllNamedBound()) {
                        report = "cannot bind the library: " + lib.Error();
                        return 2;
                    }
                    const auto initText = reinterpret_cast<decltype(&::InitText)>(lib.Symbol("InitText"));
                    if (initText(Selection::Language, Selection::CodecOn) != 1) {
                        report = "InitText did not answer 1";
                        return 3;
                    }
                    lib.initDbText(Selection::Language, Selection::CodecOn);
                    static ListRecord list;
                    if (lib.makerList(Car, &list) != makersListed) {
                        report = makersListed ? "MakerList listed no makers" : "MakerList listed makers without a maker table";
                        return 4;
                    }
                    if (!log.Contains("main: catalogue: " + file + " is not a regular file: taken as missing")) {
                        report = "no debug line names it:" + Joined(log.Lines());
                        return 5;
                    }
                    return 0;
                },
                CallLimit, MemoryCapKb);
            ExpectAnswered(o);
            EXPECT_TRUE(IsOdd(kind, file));
        }
    }
}

TEST_F(OddFiles, ACodecIniThatIsALinkToDevZeroCostsNoMoreThanItsBound) {
    fs::remove("codec.ini");
    fs::create_symlink("/dev/zero", "codec.ini");
    const ChildRun::Outcome o = ChildRun::Run(
        [&](std::string& report) {
            SelectionLibrary lib;
            if (!lib.Loaded() || !lib.AllNamedBound()) {
                report = "cannot bind the library: " + lib.Error();
                return 2;
            }
            const auto initText = reinterpret_cast<decltype(&::InitText)>(lib.Symbol("InitText"));
            LimitAddressSpace();
            const long before = ResidentKb();
            const std::int32_t first = initText(Selection::Language, Selection::CodecOn);
            lib.initDbText(Selection::Language, Selection::CodecOn);
            const long grown = PeakKb() - before;
            report = "peak " + std::to_string(grown) + " kB above the start";
            if (first != 1)
                return 3;
            if (grown > EndlessFileBudgetKb)
                return 4;
            // The defaults apply: the Italian texts are there for a second call as well.
            return initText(Selection::Language, Selection::CodecOn) == 1 ? 0 : 5;
        },
        CallLimit, MemoryCapKb);
    ExpectAnswered(o);
}

// Read as no regular file (with its debug line), so the save after a successful port scan
// leaves it alone and says so.
TEST_F(OddFiles, APipeOrASocketInMainInisPlaceNeitherStopsThePortScanNorIsReplaced) {
    const fs::path root = folder.Root();
    for (const OddKind& kind : OddKinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_NO_FATAL_FAILURE(MakeOdd(kind, "main.ini"));
        const ChildRun::Outcome o = ChildRun::Run(
            [&](std::string& report) {
                return PortScan::Saying(root, report,
                                        {"main: catalogue: main.ini is not a regular file: taken as missing",
                                         "main.ini was not read: it is not written over"});
            },
            ScanLimit, MemoryCapKb);
        ExpectAnswered(o);
        EXPECT_TRUE(IsOdd(kind, "main.ini"));
    }
}
