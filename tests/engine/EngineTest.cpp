// The engine thread against the fake link library loaded through dlopen: construction and its
// failures, protocol selection, the status machine with the thread each event arrives on, the
// commands, the failed-pass limit, and ending the engine from every waiting state.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "BusLink.h"
#include "FrameCodec.h"
#include "IniFile.h"
#include "KRIXCommunicationThread.h"
#include "StoreTestSupport.h"
#include "fixtures/FakeLinkCalls.h"
#include "fixtures/RecordingReporter.h"
#include "fixtures/SimulationFolder.h"
#include "fixtures/SteppingClock.h"
#include "fixtures/WaitUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Collects each status code the engine reports together with the id of the thread that reported
// it. The engine calls Add from the test thread or from its worker, so every access goes through
// the mutex, and Codes and All return copies that the caller can read without holding the lock.
struct StatusEvents {
    struct Event {
        int code;
        std::thread::id thread;
    };
    // Mutable so that the const readers Codes and All can lock it.
    mutable std::mutex mutex;
    std::vector<Event> events;

    void Add(int code) {
        std::lock_guard lock(mutex);
        events.push_back({code, std::this_thread::get_id()});
    }
    std::vector<int> Codes() const {
        std::lock_guard lock(mutex);
        std::vector<int> out;
        for (const Event& e : events) out.push_back(e.code);
        return out;
    }
    std::vector<Event> All() const {
        std::lock_guard lock(mutex);
        return events;
    }
};

// Each test starts from an empty fake-link record, the CAN_Standard protocol table and Rx checksum
// routine 1. The engine member is declared last, so it is destroyed before the status recorder and
// the log that its callbacks write into.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeLink_Reset();
        folder.WriteProtocolTable(CanStandardProtocolTable);
        simulationText = CanStandardSimulation;
        protocol.RxStructure.ChsFunction = 1;
    }
    void TearDown() override {
        // The engine goes first so that whatever link calls it makes while ending are wiped by the
        // reset that follows, and none of them reach the next test's record.
        engine.reset();
        FakeLink_Reset();
    }

    // Writes the simulation file again from simulationText on every call, so a test may change
    // simulationText before it builds the engine. The TMemIniFile is kept in the fixture, next to
    // the engine that was given it.
    TKRIXCommunicationThread& Make(const std::string& programFolder = TARVICO_FAKELINK_DIR) {
        simulation = std::make_unique<TMemIniFile>(folder.WriteSimulation(simulationText));
        engine = std::make_unique<TKRIXCommunicationThread>(true, protocol, *simulation, programFolder);
        return *engine;
    }

    // MessageOf returns the text of whatever the call throws, and "(no failure)" when nothing is
    // thrown. When the constructor throws, make_unique never assigns, so engine keeps its earlier
    // value (null after a reset).
    std::string ConstructionError(const std::string& programFolder = TARVICO_FAKELINK_DIR) {
        return MessageOf([&] { Make(programFolder); });
    }

    // The window's order: start the thread, wait for the stores, register, resume, install the
    // callbacks, resume again, name the port.
    void BringUp(const std::string& port = "COM3") {
        // Reuses an engine that the test has already made and configured; otherwise it makes one
        // with the defaults. The single registration, 10 01 answered 50 01, is the one the running
        // tests expect to find in the log as "021001>025001:0".
        TKRIXCommunicationThread& e = engine ? *engine : Make();
        e.Resume();
        ASSERT_TRUE(WaitUntil([&] { return e.StoresReady(); }));
        ASSERT_TRUE(e.Store().AddRequest("1001", {"5001"}, "session", -1, RequestType::PSI));
        e.Resume();
        // Called on whichever thread changes the status; StatusEvents does the locking.
        e.SetOnStatusChange([this](std::int32_t code) { status.Add(code); });
        // The log line is request>answer:type. The fourth argument is ignored.
        e.SetOnAddOriglioItem([this](const std::string& q, const std::string& a, int t, const std::string&) {
            std::lock_guard lock(logMutex);
            log.push_back(q + ">" + a + ":" + std::to_string(t));
        });
        e.Resume();
        e.SetComPort(port);
    }

    // Reads the engine's own status, which it sets before it reports the change; use WaitReported
    // when the event itself must already be recorded.
    bool WaitStatus(std::uint8_t code) { return WaitUntil([&] { return engine->Status() == code; }); }
    // The engine enters a status before it reports it: until the report, the events recorded
    // are one short.
    bool WaitReported(std::uint8_t code) {
        // Only the last recorded code counts, so a code that was reported and then replaced by
        // another does not satisfy the wait.
        return WaitUntil([&] {
            const std::vector<int> codes = status.Codes();
            return !codes.empty() && codes.back() == code;
        });
    }

    // Every EngineTest runs the engine on this stepping clock. ClockGuard is declared after the
    // clock, so it is built after it and destroyed before it.
    SteppingClock clock;
    ClockGuard clockGuard{clock};
    RecordingReporter reporter;
    SimulationFolder folder;
    std::string simulationText;
    TProtocolStructure protocol;
    std::unique_ptr<TMemIniFile> simulation;
    StatusEvents status;
    std::mutex logMutex;
    std::vector<std::string> log;
    std::unique_ptr<TKRIXCommunicationThread> engine;
};

} // namespace

// ---- construction -------------------------------------------------------------------------------

TEST_F(EngineTest, ConstructionFailuresComeInTheirOrder) {
    // The empty folder holds no library at all. The linkonly folder holds only the link library,
    // through a symlink, so loading gets past it and fails at the checksum library.
    const fs::path empty = folder.MakeFolder("empty");
    const fs::path linkOnly = folder.MakeFolder("linkonly");
    fs::create_symlink(fs::path(TARVICO_FAKELINK_DIR) / "libkrix_interface.so", linkOnly / "libkrix_interface.so");

    // protocol.ini is looked for before any library.
    folder.RemoveProtocolTable();
    // The table is looked for under the simulation folder's root, not the program folder, and its
    // absence is reported before any library is sought.
    EXPECT_EQ(ConstructionError(empty.string()),
              "Cannot find file " + (folder.Root() / "Default_file/protocol.ini").string() + "!");
    folder.WriteProtocolTable(CanStandardProtocolTable);

    // The failures follow the loading order: the link library is missing, the link library lacks
    // functions, the checksum library is missing.
    EXPECT_EQ(ConstructionError(empty.string()), "Cannot find " + (empty / "libkrix_interface.so").string());
    EXPECT_EQ(ConstructionError(TARVICO_FAKELINK_INCOMPLETE_DIR),
              "Cannot load all functions from libkrix_interface.so!");
    EXPECT_EQ(ConstructionError(linkOnly.string()), "Cannot find " + (linkOnly / "libChecksum.so").string());

    // The selectors are read last.
    for (const char* bad : {"UnknownRequest_Function=0", "Rx_Answer_Function=5", "Rx_Answer_Function=0",
                            "Pack_Function=0", "Pack_Function=7", "Tx_Composer_Function=4",
                            "Tx_Composer_Function=0"}) {
        // Each bad selector line is appended to a table that already works, so that selector alone
        // accounts for the failure.
        folder.WriteProtocolTable(std::string(CanStandardProtocolTable) + bad + "\r\n");
        EXPECT_EQ(ConstructionError(), "Not supported protocol!") << bad;
        // SelectedCodecPair reads a pack-pair selection held outside the engine; 0 shows that a
        // construction which throws leaves nothing selected.
        EXPECT_EQ(SelectedCodecPair(), 0) << bad; // nothing selected by a failed engine
    }
}

// A frame structure may name a routine that the checksum library lacks (here 9; the stand-in has
// 0 to 4): the engine still loads and binds none, and every request or answer whose layout has a
// CHS field is refused when it is registered, so nothing goes out with a wrong checksum.
TEST_F(EngineTest, AChecksumRoutineTheLibraryLacksLoadsButRefusesFramesWithAChecksum) {
    // Rx 3 with Tx 8 and no Pack_Function key gives pack pair 3, the pair named in the refusal
    // below.
    folder.WriteProtocolTable("[PROTOCOL1]\r\nMode=1\r\nUnknownRequest_Function=1\r\n"
                              "Rx_Answer_Function=3\r\nTx_Composer_Function=8\r\n"); // pack pair 3
    for (TFrameStructure* half : {&protocol.RxStructure, &protocol.TxStructure}) {
        // snprintf keeps the layout within the fixed Layout array and always terminates it.
        std::snprintf(half->Layout, sizeof half->Layout, "%s", "FMT;SID;DATA;CHS");
        half->FmtBytes = 1;
        half->ChsBytes = 1;
    }
    protocol.RxStructure.ChsFunction = 9;
    // Routine 9 does not stop construction; the engine only ends up with no bound checksum
    // function.
    EXPECT_EQ(ConstructionError(), "(no failure)");
    EXPECT_EQ(engine->ChecksumFunction(), nullptr);
    engine->Resume();
    ASSERT_TRUE(WaitUntil([&] { return engine->StoresReady(); }));
    // The refusal comes at registration and carries its chain of context: AddRequest, then
    // PackRequest_3, then the missing routine.
    EXPECT_EQ(MessageOf([&] { engine->Store().AddRequest("1001", {"5001"}, "d", -1, RequestType::PSI); }),
              "AddRequest (D=d,R=1001):\nPackRequest_3 function error:\nNo checksum routine bound for the CHS field!");
    // A refused request leaves no entry behind in the editable requests.
    EXPECT_EQ(engine->Store().EditRequests().Count, 0);
    // Reset before Make, because the assignment in Make destroys the old engine only after the new
    // one has been built, and two engines would share the selection and the fake link.
    engine.reset();

    protocol.RxStructure.ChsFunction = 2;
    Make();
    ASSERT_NE(engine->ChecksumFunction(), nullptr);
    // Routine 2 over the four hex characters "1a90" yields 0x8a; the test pins this value.
    EXPECT_EQ(engine->ChecksumFunction()(4, "1a90"), 0x8a);
}

// The simulation's PROTOCOL key chooses the [PROTOCOLn] section, and with no key the plain
// [PROTOCOL] section is used. An explicit Pack_Function overrides the Rx default (case 2: 1
// instead of 3). A table without a Mode line gives mode 0.
TEST_F(EngineTest, ProtocolSelectionReadsTheSimulationsSection) {
    struct Case {
        std::string simulationKey; // [PROTOCOL] PROTOCOL line, or empty for none
        std::string table;
        int packPair;
        int mode;
    } cases[] = {
        {"PROTOCOL=7", "[PROTOCOL7]\r\nMode=3\r\nUnknownRequest_Function=2\r\nRx_Answer_Function=3\r\nTx_Composer_Function=8\r\n", 3, 3},
        {"PROTOCOL=7", "[PROTOCOL7]\r\nMode=1\r\nUnknownRequest_Function=2\r\nRx_Answer_Function=3\r\nPack_Function=1\r\nTx_Composer_Function=8\r\n", 1, 1},
        {"", "[PROTOCOL]\r\nMode=2\r\nUnknownRequest_Function=5\r\nRx_Answer_Function=-1\r\nTx_Composer_Function=-1\r\n", 2, 2},
        {"PROTOCOL=2", "[PROTOCOL2]\r\nUnknownRequest_Function=1\r\nRx_Answer_Function=9\r\nTx_Composer_Function=9\r\n", 6, 0},
    };
    for (const Case& c : cases) {
        folder.WriteProtocolTable(c.table);
        // Fmt_Tx=80zz is read as 0x80, so the test holds that parsing stops at the first non-hex
        // character.
        simulationText = "[PROTOCOL]\r\n" + c.simulationKey + "\r\nFmt_Tx=80zz\r\nTgt=10\r\nSrc=f1\r\nLen_Header_Rx=1\r\n";
        // Each case builds its engine only after the previous one has gone, for the same reason as
        // in Make.
        engine.reset();
        ASSERT_EQ(ConstructionError(), "(no failure)") << c.table;
        EXPECT_EQ(SelectedCodecPair(), c.packPair) << c.table;
        EXPECT_EQ(engine->Mode(), c.mode) << c.table;
        EXPECT_EQ(engine->Codec().Fmt_Tx, 0x80u);
        EXPECT_EQ(engine->Codec().Tgt, 0x10u);
        EXPECT_EQ(engine->Codec().Src, 0xf1u);
        EXPECT_EQ(engine->Codec().Len_Header_Rx, 1);
    }
    engine.reset();
    // The selection lives only as long as the engine that made it.
    EXPECT_EQ(SelectedCodecPair(), 0); // the destroyed engine takes its selection with it
}

// Without a Pack_Function key each Rx routine brings its own pack pair.
TEST_F(EngineTest, EveryRxSelectorHasItsDefaultPackPair) {
    // Pairs of Rx selector and default pack pair. Rx 5 is left out because it is refused (see the
    // construction test). Rx -1 maps to pair 2, and 9 maps to 6.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {3, 3},  {4, 1},  {6, 4},  {7, 3},  {8, 5},
                                         {9, 6}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {-1, 2}};
    for (const auto& [rx, pair] : cases) {
        folder.WriteProtocolTable("[PROTOCOL1]\r\nMode=1\r\nUnknownRequest_Function=1\r\nRx_Answer_Function=" +
                                  std::to_string(rx) + "\r\nTx_Composer_Function=1\r\n");
        engine.reset();
        ASSERT_EQ(ConstructionError(), "(no failure)") << rx;
        EXPECT_EQ(SelectedCodecPair(), pair) << "Rx_Answer_Function=" << rx;
        EXPECT_EQ(engine->Selection().PackPair, pair) << rx;
    }
}

// The engine's store holds every registration to its protocol's rules, and an automatic answer is
// no longer than the protocol carries, whatever length the window asks for (CAN_Standard: 255).
TEST_F(EngineTest, TheStoreAndTheAutomaticAnswersKeepToWhatTheProtocolCarries) {
    TKRIXCommunicationThread& e = Make();
    // 600 hex characters is 300 bytes, more than CAN_Standard's 255, so the protocol's limit is
    // the one that binds.
    e.Limits.MaxAnsLen = 2 * 300;
    e.Resume();
    ASSERT_TRUE(WaitUntil([&] { return e.StoresReady(); }));
    // "62" plus 508 'a' is 1 + 254 = 255 bytes, exactly the limit, and it is accepted. One more
    // byte, 256, is refused below.
    EXPECT_TRUE(e.Store().AddRequest("22f1a0", {"62" + std::string(2 * 254, 'a')}, "longest", -1, RequestType::PSI));
    EXPECT_EQ(MessageOf([&] { e.Store().AddRequest("22f1a1", {"62" + std::string(2 * 255, 'a')}, "d", -1, RequestType::PSI); }),
              "AddRequest (D=d,R=22f1a1):\nOverlong Answer: 256 bytes, but CAN_Standard carries at most 255 bytes!");
    EXPECT_EQ(MessageOf([&] { e.Store().AddRequest("22f1a2", {"50zz"}, "d", -1, RequestType::PSI); }),
              "AddRequest (D=d,R=22f1a2):\nInvalid answer value! 'z' is not a hex digit!");

    e.AutoAnswer = 1;
    // 256 asked for, yet the automatic answer comes out at 255 bytes, which is 510 hex characters
    // of PlainText.
    e.DefaultLength = 256; // the window's largest
    std::int32_t length = 8;
    const std::unique_ptr<TBaseItem> item = e.UnknownRequestFunction(&length, "0322f199");
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->AnswerCount, 1);
    EXPECT_EQ(item->Answers[0].PlainText.size(), 2u * 255);
}

// The thread is never resumed here, so every command runs on the test thread. Start and Stop are
// refused in status 0.
TEST_F(EngineTest, CommandsWithoutTheThread) {
    Make();
    EXPECT_EQ(engine->Simulator_System(), 77);
    EXPECT_FALSE(engine->Start()); // status 0
    EXPECT_FALSE(engine->Stop());
    engine->SetOnStatusChange([this](std::int32_t code) { status.Add(code); });
    // Each accepted SetComPort moves the status to InitLink and reports it once: two calls give
    // two events, both on the calling thread. "ttyS0" is accepted, but without a COMn number the
    // previous port number stays.
    EXPECT_TRUE(engine->SetComPort("COM12"));
    EXPECT_EQ(engine->ComPort(), 12);
    EXPECT_TRUE(engine->SetComPort("ttyS0")); // another form keeps the number
    EXPECT_EQ(engine->ComPort(), 12);
    EXPECT_EQ(engine->Status(), SimulatorStatus::InitLink);
    ASSERT_EQ(status.All().size(), 2u);
    EXPECT_EQ(status.All()[0].thread, std::this_thread::get_id());
}

// ---- the status machine -------------------------------------------------------------------------

TEST_F(EngineTest, StatusEventsArriveOnTheThreadThatSetsThem) {
    // The scripted answers make the engine poll StatusInitKrix three times and StatusTransparent
    // twice. FakeLinkNames below leaves both polls out and lists only the commands in order.
    FakeLinkScript(FakeLinkStatusInitKrix, {1, 1, 0});
    FakeLinkScript(FakeLinkStatusTransparent, {2, 1});
    BringUp();
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Ready));

    // First load: CreateThreadKrix without a DeleteThreadKrix before it.
    std::vector<std::string> names = FakeLinkNames({FakeLinkStatusInitKrix, FakeLinkStatusTransparent});
    EXPECT_EQ(names, (std::vector<std::string>{"CreateThreadKrix", "SetMode", "SetEcuDirect",
                                               "InitComKrix", "SetProtocolType"}));
    const FakeLinkCall create = FakeLinkCallsOf(FakeLinkCreateThreadKrix).at(0);
    EXPECT_EQ(create.Ints[0], 3);
    EXPECT_EQ(create.Ints[1], 0);
    // The data directory handed to SetEcuDirect is the simulation's Default_file folder, with a
    // trailing slash.
    EXPECT_EQ(FakeLinkCallsOf(FakeLinkSetEcuDirect).at(0).DataDir,
              (folder.Root() / "Default_file").string() + "/");

    EXPECT_FALSE(engine->Stop()); // not running
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Running));
    EXPECT_FALSE(engine->Start()); // running: refused, nothing changes
    EXPECT_EQ(engine->Status(), SimulatorStatus::Running);
    ASSERT_TRUE(engine->Stop());
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Ready));
    // Waits for the sixth event, because the final Ready is entered before it is reported.
    ASSERT_TRUE(WaitUntil([&] { return status.Codes().size() == 6; }));

    // Codes 1, 5 and 7 come from SetComPort, Start and Stop on the test thread. Codes 4, 11 and
    // the last 4 are set by the worker thread.
    EXPECT_EQ(status.Codes(), (std::vector<int>{1, 4, 5, 11, 7, 4}));
    const auto events = status.All();
    const std::thread::id window = std::this_thread::get_id();
    const std::thread::id worker = events[1].thread;
    EXPECT_NE(worker, window);
    for (const auto& e : events) {
        const bool onWindow = e.code == 1 || e.code == 5 || e.code == 7;
        EXPECT_EQ(e.thread, onWindow ? window : worker) << e.code;
    }
    // One StartStop_Ecu(1) for the start and one StartStop_Ecu(0) for the stop; the refused second
    // Start sent nothing.
    const std::vector<FakeLinkCall> startStop = FakeLinkCallsOf(FakeLinkStartStop_Ecu);
    ASSERT_EQ(startStop.size(), 2u);
    EXPECT_EQ(startStop[0].Ints[0], 1);
    EXPECT_EQ(startStop[1].Ints[0], 0);
}

TEST_F(EngineTest, FailedStopReportsEightThenFour) {
    BringUp();
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Ready));
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Running));
    // StartStop_Ecu answering 0 makes the stop fail at the command itself: the 7 is followed by 8
    // and then a return to 4.
    FakeLinkScript(FakeLinkStartStop_Ecu, {0});
    ASSERT_TRUE(engine->Stop());
    ASSERT_TRUE(WaitUntil([&] { return status.Codes().size() == 7; }));
    EXPECT_EQ(status.Codes(), (std::vector<int>{1, 4, 5, 11, 7, 8, 4}));
    // Refused by the device after the command was sent: 8 and 4 as well.
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Running));
    // This time the command goes through but the status poll ends in 0, and the result is the same
    // 8 and 4.
    FakeLinkScript(FakeLinkStatusTransparent, {2, 1, 0});
    ASSERT_TRUE(engine->Stop());
    ASSERT_TRUE(WaitUntil([&] { return status.Codes().size() == 12; }));
    EXPECT_EQ(status.Codes(), (std::vector<int>{1, 4, 5, 11, 7, 8, 4, 5, 11, 7, 8, 4}));
}

TEST_F(EngineTest, FailedStartAndFailedInitialisation) {
    FakeLinkScript(FakeLinkInitComKrix, {-3});
    BringUp();
    ASSERT_TRUE(WaitReported(SimulatorStatus::InitFailed));
    EXPECT_EQ(engine->LastError(), -3);
    EXPECT_EQ(engine->GetErrorText(), "Compact flash KRIX not ready");
    // Waiting for the operator, the failed state pauses on the clock instead of spinning.
    const std::uint64_t before = clock.NowMs();
    // Succeeds only if the engine's waits in the failed state keep moving the stepping clock
    // forward, ten FailedStatePassMs at least.
    ASSERT_TRUE(WaitUntil([&] { return clock.NowMs() >= before + 10 * FailedStatePassMs; }));

    // The error texts of the other codes, through reloads.
    struct Case {
        std::int32_t code;
        std::string text;
    } cases[] = {{-11, "Unknown error: -11"}, {-16, "Generic error!"}, {-1, "Open COM"}, {5, "Generic error!"}};
    for (const Case& c : cases) {
        FakeLinkScript(FakeLinkInitComKrix, {c.code});
        const std::size_t before = status.Codes().size();
        // Each reload reports two codes, the reload and its result, hence before + 2. Code 5
        // shares the text of the unlisted codes, "Generic error!".
        engine->SetStatus(SimulatorStatus::ReloadLink);
        ASSERT_TRUE(WaitUntil([&] { return status.Codes().size() == before + 2; }));
        EXPECT_EQ(engine->LastError(), c.code);
        EXPECT_EQ(engine->GetErrorText(), c.text);
    }

    // Reload: the link is ended first, then created again.
    FakeLink_Reset();
    std::size_t before2 = status.Codes().size();
    engine->SetStatus(SimulatorStatus::ReloadLink);
    ASSERT_TRUE(WaitUntil([&] { return status.Codes().size() == before2 + 2; }));
    EXPECT_EQ(status.Codes().back(), SimulatorStatus::Ready);
    const std::vector<std::string> names = FakeLinkNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "DeleteThreadKrix");
    EXPECT_EQ(names[1], "CreateThreadKrix");

    FakeLinkScript(FakeLinkStartStop_Ecu, {0});
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(WaitReported(SimulatorStatus::StartFailed));
    // CreateThreadKrix answering 0 fails the reload at link creation. SetMode, counted since the
    // reset above, stays at the 1 from the earlier successful reload.
    FakeLinkScript(FakeLinkCreateThreadKrix, {0});
    before2 = status.Codes().size();
    engine->SetStatus(SimulatorStatus::ReloadLink);
    ASSERT_TRUE(WaitUntil([&] { return status.Codes().size() == before2 + 2; }));
    EXPECT_EQ(status.Codes().back(), SimulatorStatus::InitFailed);
    EXPECT_EQ(FakeLink_CountOf(FakeLinkSetMode), 1); // no initialisation without a link
}

// Every code the device link may report, each reached through a failed initialisation.
TEST_F(EngineTest, EveryDeviceErrorCodeHasItsText) {
    // -2 reads "Generic error" without the "!" that -16, 1 and INT32_MIN share. Gaps in the range
    // fall back to "Unknown error: n".
    const std::pair<std::int32_t, std::string> cases[] = {
        {-1, "Open COM"},
        {-2, "Generic error"},
        {-3, "Compact flash KRIX not ready"},
        {-4, "File system error on compact flash KRIX"},
        {-5, "KRIX error"},
        {-6, "Unknown error: -6"},
        {-7, "Unknown error: -7"},
        {-8, "Master BlueTooth not responding"},
        {-9, "Slave BlueTooth not responding"},
        {-10, "Master BlueTooth not connected"},
        {-11, "Unknown error: -11"},
        {-12, "Unknown error: -12"},
        {-13, "Unknown error: -13"},
        {-14, "Incorrect step (sequence command NOT OK)"},
        {-15, "Unknown error: -15"},
        {-16, "Generic error!"},
        {1, "Generic error!"},
        {INT32_MIN, "Generic error!"},
    };
    FakeLinkScript(FakeLinkInitComKrix, {cases[0].first});
    BringUp();
    ASSERT_TRUE(WaitReported(SimulatorStatus::InitFailed));
    // The first code was already reached by BringUp, so only the later codes need a reload.
    for (const auto& [code, text] : cases) {
        if (code != cases[0].first) {
            FakeLinkScript(FakeLinkInitComKrix, {code});
            const std::size_t before = status.Codes().size();
            engine->SetStatus(SimulatorStatus::ReloadLink);
            ASSERT_TRUE(WaitUntil([&] { return status.Codes().size() == before + 2; })) << code;
        }
        EXPECT_EQ(status.Codes().back(), SimulatorStatus::InitFailed) << code;
        EXPECT_EQ(engine->LastError(), code);
        EXPECT_EQ(engine->GetErrorText(), text) << code;
    }
}

TEST_F(EngineTest, ResetCallsResetKrixAndGoesIdleWithoutAnEvent) {
    BringUp();
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Ready));
    // Besides ResetKrix, the only new event is 9, and it arrives on the calling thread, not from
    // the worker.
    ASSERT_TRUE(engine->Reset());
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Idle));
    EXPECT_EQ(FakeLink_CountOf(FakeLinkResetKrix), 1);
    EXPECT_EQ(status.Codes(), (std::vector<int>{1, 4, 9}));
    EXPECT_EQ(status.All()[2].thread, std::this_thread::get_id());
}

TEST_F(EngineTest, ARequestIsAnsweredFrameByFrame) {
    BringUp();
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Ready));
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Running));
    // A single frame carrying two bytes, 10 01, padded to eight bytes.
    const std::uint8_t request[] = {0x02, 0x10, 0x01, 0, 0, 0, 0, 0}; // single frame 10 01
    FakeLink_QueueRxFrame(request, sizeof request);
    ASSERT_TRUE(WaitUntil([&] { return FakeLink_CountOf(FakeLinkTxFrame) == 1; }));
    const FakeLinkCall tx = FakeLinkCallsOf(FakeLinkTxFrame).at(0);
    ASSERT_GE(tx.DataLen, 8);
    // The test checks the first four bytes and bytes 5 to 7 (a single frame of two bytes, 50 01).
    // Byte 4 is not checked.
    EXPECT_EQ(std::vector<std::uint8_t>(tx.Data, tx.Data + 4), (std::vector<std::uint8_t>{0x00, 0x00, 0x07, 0xE8}));
    EXPECT_EQ(std::vector<std::uint8_t>(tx.Data + 5, tx.Data + 8), (std::vector<std::uint8_t>{0x02, 0x50, 0x01}));
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(logMutex);
        return !log.empty();
    }));
    std::lock_guard lock(logMutex);
    EXPECT_EQ(log[0], "021001>025001:0");
}

TEST_F(EngineTest, SixFailedPassesEndTheThreadAndSaySo) {
    BringUp();
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Ready));
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Running));
    // With the frame functions unbound, every pass of the running loop fails. The loop gives up
    // after six such passes and ends the thread.
    BindBusFrames(nullptr, nullptr); // every Rx call now fails
    ASSERT_TRUE(WaitUntil([&] { return engine->Finished(); }));
    const std::vector<std::string> texts = reporter.Texts();
    // Six error reports, one for each failed pass, followed by a seventh that says the limit was
    // passed.
    ASSERT_EQ(texts.size(), 7u);
    for (int i = 0; i < 6; ++i) {
        // rfind with position 0 checks that the text begins with this prefix.
        EXPECT_EQ(texts[i].rfind("KRIXCommunication Thread >> Execute >> RxData_CAN_1 function error:\n", 0), 0u) << texts[i];
        EXPECT_NE(texts[i].find("\n\nAn exception of type "), std::string::npos);
        EXPECT_NE(texts[i].find("\nwas thrown by line "), std::string::npos);
    }
    EXPECT_NE(texts[6].find("More than 5 errors"), std::string::npos);
    EXPECT_EQ(FakeLinkNames().back(), "DeleteThreadKrix"); // the loop's end ends the link
}

// ---- the link's end ------------------------------------------------------------------------------

// Whatever ends an initialised link stops the simulated ECU first (StartStop_Ecu(0), its answer
// polled), whether or not the ECU was started: a device left delivering the bus's frames would
// cross the next initialisation.
TEST_F(EngineTest, EveryEndOfAnInitialisedLinkStopsTheEcuFirst) {
    struct Case {
        const char* name;
        bool running;
        std::function<void()> end;
        const char* last; // the call that ends the link
    };
    // Ends the loop the ordinary way: Terminate, then wait for the thread.
    const auto endLoop = [this] {
        engine->Terminate();
        engine->WaitFor();
    };
    const Case cases[] = {
        {"the loop's end, loaded", false, endLoop, "DeleteThreadKrix"},
        {"the loop's end, running", true, endLoop, "DeleteThreadKrix"},
        {"six failed passes", true,
         [this] {
             BindBusFrames(nullptr, nullptr); // every Rx call now fails
             ASSERT_TRUE(WaitUntil([&] { return engine->Finished(); }));
         },
         "DeleteThreadKrix"},
        {"Reload system", true,
         [this] {
             engine->SetStatus(SimulatorStatus::ReloadLink);
             // A reload counts as done once the new link's SetProtocolType has been called; the
             // record was cleared just before the reload.
             ASSERT_TRUE(WaitUntil([&] { return FakeLink_CountOf(FakeLinkSetProtocolType) == 1; }));
         },
         "DeleteThreadKrix"},
        {"Reset", true,
         [this] {
             ASSERT_TRUE(engine->Reset());
             ASSERT_TRUE(WaitStatus(SimulatorStatus::Idle));
         },
         "ResetKrix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a new engine and an empty record.
        engine.reset();
        FakeLink_Reset();
        BringUp();
        ASSERT_TRUE(WaitStatus(SimulatorStatus::Ready));
        if (c.running) {
            ASSERT_TRUE(engine->Start());
            ASSERT_TRUE(WaitStatus(SimulatorStatus::Running));
        }
        // Cleared again, so the names below come only from the end of the link and not from
        // bringing it up.
        FakeLink_Reset();
        c.end();
        // Frame polling keeps running while the ECU is started, so Rx and Tx calls are left out of
        // the order.
        const std::vector<std::string> names = FakeLinkNames({FakeLinkRxFrame, FakeLinkTxFrame});
        ASSERT_GE(names.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
                  (std::vector<std::string>{"StartStop_Ecu", "StatusTransparent", c.last}));
        EXPECT_EQ(FakeLinkCallsOf(FakeLinkStartStop_Ecu).at(0).Ints[0], 0);
    }
}

TEST_F(EngineTest, TheStopAtTheLinksEndWaitsBoundedAndOnlyForAnInitialisedLink) {
    // A device that never answers the stop: the end polls a bounded number of times and goes on.
    BringUp();
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Ready));
    FakeLink_Reset();
    // StatusTransparent always answering 2 means the stop is never confirmed, so the end gives up
    // after EcuStopPolls polls and still deletes the link.
    FakeLink_SetDefault(FakeLinkStatusTransparent, 2);
    engine->Terminate();
    engine->WaitFor();
    EXPECT_EQ(FakeLink_CountOf(FakeLinkStatusTransparent), EcuStopPolls);
    EXPECT_EQ(FakeLinkNames({FakeLinkStatusTransparent}),
              (std::vector<std::string>{"StartStop_Ecu", "DeleteThreadKrix"}));

    // A link whose initialisation failed never took the protocol: nothing to stop.
    engine.reset();
    FakeLink_Reset();
    FakeLinkScript(FakeLinkInitComKrix, {-5});
    BringUp();
    ASSERT_TRUE(WaitReported(SimulatorStatus::InitFailed));
    FakeLink_Reset();
    engine->SetStatus(SimulatorStatus::ReloadLink);
    ASSERT_TRUE(WaitReported(SimulatorStatus::Ready));
    // The link whose initialisation failed is ended with DeleteThreadKrix alone, with no
    // StartStop_Ecu before it.
    EXPECT_EQ(FakeLinkNames().at(0), "DeleteThreadKrix");
    FakeLink_Reset();
    FakeLinkScript(FakeLinkSetProtocolType, {0});
    engine->SetStatus(SimulatorStatus::ReloadLink); // the initialised link ends, the new one is refused
    ASSERT_TRUE(WaitReported(SimulatorStatus::InitFailed));
    // The previous reload did initialise the link, so this reload stops the ECU first, even though
    // the new initialisation is then refused at SetProtocolType.
    EXPECT_EQ(FakeLinkNames().at(0), "StartStop_Ecu");
    FakeLink_Reset();
    engine->Terminate();
    engine->WaitFor();
    // After that refusal the link is not initialised again, so ending it is DeleteThreadKrix
    // alone.
    EXPECT_EQ(FakeLinkNames(), (std::vector<std::string>{"DeleteThreadKrix"}));
}

// ---- ending ----------------------------------------------------------------------------------

class EngineEndingTest : public EngineTest {
protected:
    // The real clock, so each wait really waits.
    void SetUp() override {
        // The fixture's ClockGuard has already installed the stepping clock, so it is replaced
        // here, before the base SetUp, with null (the real clock).
        SetCurrentClock(nullptr);
        EngineTest::SetUp();
    }
    // The window's way: resume, terminate, wait.
    std::chrono::milliseconds End() {
        // The wall-clock time of the whole ending is returned, and each test requires it to stay
        // under one second.
        const auto start = std::chrono::steady_clock::now();
        engine->Resume();
        engine->Terminate();
        engine->WaitFor();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }
};

TEST_F(EngineEndingTest, WhileSuspendedAtStart) {
    Make();
    engine->Resume();
    // The thread has built its stores and suspended itself, waiting for the next Resume.
    ASSERT_TRUE(WaitUntil([&] { return engine->StoresReady() && engine->Suspended(); }));
    EXPECT_LT(End(), 1000ms);
    EXPECT_EQ(FakeLinkNames(), (std::vector<std::string>{"DeleteThreadKrix"}));
}

TEST_F(EngineEndingTest, WhileInitialising) {
    // StatusInitKrix always answers 1, so initialisation never completes; ending must break out of
    // this poll and report no result for it.
    FakeLink_SetDefault(FakeLinkStatusInitKrix, 1); // the device never finishes
    BringUp();
    ASSERT_TRUE(WaitUntil([&] { return FakeLink_CountOf(FakeLinkStatusInitKrix) >= 1; }));
    EXPECT_LT(End(), 1000ms);
    EXPECT_EQ(status.Codes(), (std::vector<int>{1})); // no result reported while ending
}

TEST_F(EngineEndingTest, WhilePollingAStart) {
    BringUp();
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Ready));
    // StatusTransparent always answers 2, so the start command stays pending. The test waits for
    // three polls to be sure the engine is looping in them.
    FakeLink_SetDefault(FakeLinkStatusTransparent, 2); // the command stays pending
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(WaitUntil([&] { return FakeLink_CountOf(FakeLinkStatusTransparent) >= 3; }));
    EXPECT_LT(End(), 1000ms);
}

TEST_F(EngineEndingTest, WhileAUnitWaitsForTheRestOfARequest) {
    BringUp();
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Ready));
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(WaitStatus(SimulatorStatus::Running));
    // A first frame announcing 20 bytes; the consecutive frames never come, and the unit would
    // wait out its 3000 ms time-out.
    const std::uint8_t firstFrame[] = {0x10, 0x14, 0x22, 0xF1, 0x90, 0x01, 0x02, 0x03};
    FakeLink_QueueRxFrame(firstFrame, sizeof firstFrame);
    ASSERT_TRUE(WaitUntil([&] { return FakeLink_CountOf(FakeLinkTxFrame) == 1; })); // its flow control
    EXPECT_LT(End(), 1000ms);
}

// An engine that is never resumed is destroyed within one second and makes no link call at all.
TEST_F(EngineEndingTest, NeverStarted) {
    Make();
    const auto start = std::chrono::steady_clock::now();
    engine.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_EQ(FakeLink_CallCount(), 0);
}
