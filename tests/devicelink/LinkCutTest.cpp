// The built libkrix_interface.so against the emulated device that a previous link left in
// transparent mode with the simulated ECU started, while a tester keeps polling it: a host that
// crashed could not stop the ECU, and the device goes on delivering the tester's frames. A fresh
// link must initialise that device and answer the tester.
#include "LinkLibrary.h"
#include "PollWhile.h"
#include "PollingTester.h"
#include "ProgramFolder.h"
#include "PtyFixture.h"

#include <array>
#include <chrono>
#include <thread>

using KrixEmu::Bytes;

namespace {

constexpr std::uint32_t SimulatedSystem = 77;
constexpr char NoLetter = '-';
constexpr const char* SetMux = "000B00304000";
constexpr std::size_t ProgramSize = 1300;
constexpr std::uint8_t CanKind = 1;
constexpr std::int32_t Running = 1;
constexpr std::int32_t Pending = 2;
constexpr std::int32_t Accepted = 1;
constexpr std::int32_t Done = 0;
constexpr int Rounds = 3;
constexpr std::size_t TrafficFrames = 5; // tester frames that reach the device while no host reads

const Bytes Request{0x3E, 0x00};
const Bytes Answer{0x7E, 0x00};
// The answer as the ECU puts it on the bus: identifier, length byte, single frame.
const Bytes AnswerOnBus{0x00, 0x00, 0x07, 0xE8, 0x08, 0x02, 0x7E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Generous: only a broken link comes near it; never a measure of speed.
constexpr auto TrafficLimit = std::chrono::seconds(10);
constexpr std::chrono::milliseconds PollPause{20};

} // namespace

class LinkCut : public PtyFixture {
protected:
    void SetUp() override {
        PtyFixture::SetUp();
        ASSERT_TRUE(lib.Loaded()) << lib.Error();
        ASSERT_TRUE(lib.AllBound());
        ASSERT_NE(lib.WaitRxFrame, nullptr);
        folder.WriteProgram(SimulatedSystem, ProgramSize);
    }
    void TearDown() override {
        lib.DeleteThreadKrix();
        PtyFixture::TearDown();
    }

    // The simulator's sequence up to the initialised device; the first call that went wrong, or
    // nothing.
    std::optional<std::string> Initialise() {
        if (!lib.CreateThreadKrix(Com, 0))
            return "CreateThreadKrix";
        if (!lib.SetMode(1) || !lib.SetEcuDirect(SimulatedSystem, NoLetter, SetMux, 0, folder.DataDir().c_str()))
            return "SetMode or SetEcuDirect";
        if (lib.InitComKrix(0) != 0)
            return "InitComKrix";
        std::array<std::uint16_t, 360> text{};
        if (const std::int32_t r = PollWhile([&] { return lib.StatusInitKrix(text.data()); }, Running, PollPause); r != Done)
            return "StatusInitKrix " + std::to_string(r);
        return std::nullopt;
    }
    // Then the protocol and the ECU started.
    std::optional<std::string> Start() {
        const std::array<std::uint8_t, 51> block{};
        if (!lib.SetProtocolType(CanKind, block.data(), 0, nullptr, 0, nullptr, 0, nullptr) ||
            PollWhile([&] { return lib.StatusTransparent(); }, Pending, PollPause) != Accepted)
            return "SetProtocolType";
        if (!lib.StartStop_Ecu(1) || PollWhile([&] { return lib.StatusTransparent(); }, Pending, PollPause) != Accepted)
            return "StartStop_Ecu";
        return std::nullopt;
    }

    // Plays the ECU until the tester has one more expected answer: every request that comes out
    // of RxFrame is answered.
    bool AnswerTheTester(KrixEmu::PollingTester& tester) {
        const std::size_t wanted = tester.Answered() + 1;
        const auto end = std::chrono::steady_clock::now() + PollLimit;
        while (tester.Answered() < wanted && std::chrono::steady_clock::now() < end) {
            if (lib.WaitRxFrame(100) != 1)
                continue;
            std::array<std::uint8_t, KrixRxFrameRoom> data{};
            int length = 0;
            if (lib.RxFrame(&length, data.data()))
                lib.TxFrame(0, static_cast<int>(AnswerOnBus.size()), AnswerOnBus.data());
        }
        return tester.WaitForAnswered(wanted, std::chrono::seconds(0));
    }

    LinkLibrary lib;
    ProgramFolder folder;
};

TEST_F(LinkCut, ADeviceLeftOnTheBusWithTrafficInitialisesAgain) {
    KrixEmu::PollingTester tester(emulator, Request, Answer);
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::optional<std::string> failed = Initialise();
        ASSERT_FALSE(failed) << *failed;
        // A device found sending the bus's frames has its ECU stopped by the initialisation.
        EXPECT_FALSE(emulator.OnBus());
        failed = Start();
        ASSERT_FALSE(failed) << *failed;
        ASSERT_TRUE(AnswerTheTester(tester));

        // The link ends without a stop, as a host that crashed leaves it: the port closed, the
        // device still in transparent mode with the ECU on the bus, the tester still sending.
        ASSERT_TRUE(lib.DeleteThreadKrix());
        ASSERT_TRUE(emulator.OnBus());
        ASSERT_TRUE(tester.WaitForSent(tester.Sent() + TrafficFrames, TrafficLimit));
    }
}
