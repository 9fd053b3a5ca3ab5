// Whatever ends a running simulation's engine while a tester keeps polling the ECU, the next load
// initialises the device again and answers the tester: the ending engine takes the simulated ECU
// off the bus, so the device's frames no longer cross the next initialisation (which would stop
// a straying ECU itself, with a debug line saying so).
#include "DeviceEndToEnd.h"
#include "PollingTester.h"

#include <functional>

namespace {

constexpr int Rounds = 20;
const Bytes Request{0x10, 0x03};
const Bytes Answer{0x50, 0x03, 0x00, 0x32, 0x01, 0xF4};

const char* ProtocolTable = "[PROTOCOL1]\r\nMode=1\r\nSimulator_System=77\r\nUnknownRequest_Function=1\r\n"
                            "Rx_Answer_Function=1\r\nTx_Composer_Function=1\r\n";

std::string Simulation() {
    return "[PROTOCOL]\r\nPROTOCOL=1\r\nType=CAN\r\nSetMux=000B00304000\r\n"
           "[CAN]\r\nBaude=500000\r\nId_Type=0\r\nID_ECU=7e8\r\nID_TESTER=7e0\r\n"
           "[NREQUEST]\r\nN=1\r\n[REQUEST1]\r\nR=" + HexText(Request) + "\r\nD=Session\r\n[ANSWER1]\r\nA=" +
           HexText(Answer) + "\r\n[TESTER_PRESENT]\r\nR=3e00\r\nA=7e00\r\n";
}

// The library's debug line when its initialisation meets a device still on the bus.
constexpr const char* StrayEcuLine = "main: leggikrix: InitKRIX: the device sends transparent-mode frames: its ECU is stopped";

// An INI file beside the simulation that is no simulation: its protocol number is 0.
std::string WriteNotASimulation(const SimulationFiles& files) {
    const std::filesystem::path path = std::filesystem::path(files.SimulationFile()).parent_path() / "notes.ini";
    std::ofstream(path, std::ios::binary) << "[Notes]\r\nText=no simulation here\r\n";
    return path.string();
}

} // namespace

class DeviceReload : public DeviceEndToEnd {
protected:
    std::optional<std::string> Load(const std::string& file) {
        return engine->Load(file, TARVICO_PROGRAM_DIR, "COM" + std::to_string(Com), LoadLimit);
    }
    // Started, then the tester is answered once more.
    void StartAndAnswer(KrixEmu::PollingTester& tester) {
        ASSERT_TRUE(engine->Start(CommandLimit));
        EXPECT_TRUE(tester.WaitForAnswered(tester.Answered() + 1, FrameLimit)) << "the tester is not answered";
    }
    // Loaded and started, then the tester is answered once more.
    void LoadStartAndAnswer(const std::string& file, KrixEmu::PollingTester& tester) {
        const std::optional<std::string> failure = Load(file);
        ASSERT_FALSE(failure) << *failure;
        ASSERT_NO_FATAL_FAILURE(StartAndAnswer(tester));
    }
};

TEST_F(DeviceReload, AFailedLoadWhileTheTesterPollsThenTheSimulationAgain) {
    SimulationFiles files(Simulation(), ProtocolTable, 77);
    const std::string notASimulation = WriteNotASimulation(files);
    engine = std::make_unique<HeadlessEngine>();
    KrixEmu::PollingTester tester(emulator, Request, Answer);
    ASSERT_NO_FATAL_FAILURE(LoadStartAndAnswer(files.SimulationFile(), tester));
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::optional<std::string> failure = Load(notASimulation);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->rfind("Protocol number 0 ", 0), 0u) << *failure;
        EXPECT_FALSE(emulator.OnBus()) << "the ended engine left the ECU on the bus";
        ASSERT_NO_FATAL_FAILURE(LoadStartAndAnswer(files.SimulationFile(), tester));
    }
}

// The other ends of a running engine, each followed by the simulation loaded (or, for "Reload
// system", initialised) again while the tester polls on.
TEST_F(DeviceReload, EveryEndOfTheEngineTakesTheEcuOffTheBus) {
    SimulationFiles files(Simulation(), ProtocolTable, 77);
    struct Case {
        const char* name;
        std::function<void()> end;
        bool loadAgain;
    };
    const Case cases[] = {
        {"Reset", [this] { engine->Reset(); }, true},
        {"the window closing", [this] { engine = std::make_unique<HeadlessEngine>(); }, true},
        {"Reload system",
         [this] {
             const std::optional<std::string> failure = engine->ReloadSystem(LoadLimit);
             EXPECT_FALSE(failure) << *failure;
         },
         false},
    };
    engine = std::make_unique<HeadlessEngine>();
    KrixEmu::PollingTester tester(emulator, Request, Answer);
    ASSERT_NO_FATAL_FAILURE(LoadStartAndAnswer(files.SimulationFile(), tester));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The library's debug output from the end through the next initialisation, which must not
        // have met the ECU still on the bus. "Reload system" initialises again before it returns,
        // so only that line can tell whether its end took the ECU off the bus.
        testing::internal::CaptureStderr();
        c.end();
        const bool onBus = emulator.OnBus();
        const std::optional<std::string> failure = c.loadAgain ? Load(files.SimulationFile()) : std::nullopt;
        const std::string debug = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(onBus) << "the ECU was left on the bus";
        EXPECT_EQ(debug.find(StrayEcuLine), std::string::npos) << "the ended engine left the ECU on the bus:\n" << debug;
        ASSERT_FALSE(failure) << *failure;
        ASSERT_NO_FATAL_FAILURE(StartAndAnswer(tester));
    }
}
