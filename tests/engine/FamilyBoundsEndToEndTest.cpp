// The longest answer each protocol family carries, end to end: registered through the engine's
// store (an answer one byte longer is refused there, with the rules' message), sent by the engine
// on its own thread over the fake link library it loads itself, and read back from the frames
// exactly as the family's tester reads them. A CAN_VAG data request whose length byte reads as a
// channel message's first byte, answered. And an answer the unit cannot frame, let past the
// rules: nothing of it is sent and the traffic log says "not sent".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/FamilyExchanges.h"

namespace {

class FamilyBoundsEndToEndTest : public ::testing::TestWithParam<FamilyExchange> {};

} // namespace

TEST_P(FamilyBoundsEndToEndTest, TheLongestAnswerArrivesWholeOneByteMoreIsRefusedWhereItEnters) {
    const FamilyExchange& c = GetParam();
    std::string refusal;
    SimulationSetup setup = SetupOf(c);
    setup.Register = [&](TKRIXCommunicationThread& e) {
        ASSERT_TRUE(e.Store().AddRequest(HexText(c.Request), {HexText(c.Answer)}, Description, -1, RequestType::PSI));
        const ByteString longer = Concat({c.Answer, {OneMoreByte}});
        try {
            e.Store().AddRequest(HexText(c.OtherRequest), {HexText(longer)}, Description, -1, RequestType::PSI);
            ADD_FAILURE() << "an answer of " << longer.size() << " bytes was taken";
        } catch (const std::exception& refused) {
            refusal = refused.what();
        }
        EXPECT_EQ(std::as_const(e.Store()).EditRequests().Count, 1);
    };
    EngineHarness harness;
    ASSERT_TRUE(harness.Load(setup));
    EXPECT_TRUE(refusal.ends_with(Overlong("Answer", c.Answer.size() + 1, c.Unit, c.Answer.size()))) << refusal;

    std::vector<BusFrame> traffic;
    ASSERT_TRUE(harness.Run(c.TesterFrames, 1, traffic));
    EXPECT_EQ(TesterFramesOf(traffic), c.TesterFrames);
    const TesterReading read = c.Read(EngineFramesOf(traffic));
    EXPECT_EQ(read.Fault, "");
    EXPECT_EQ(read.Message.size(), c.Message.size());
    EXPECT_TRUE(read.Message == c.Message) << "the message read differs from the answer's";
    EXPECT_EQ(harness.Events().Snapshot().Log,
              (std::vector<OriglioEvent>{{HexText(c.RequestWire), HexText(c.AnswerWire), OriglioItemType::Answered,
                                          std::string("PSI - ") + Description}}));
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyBoundsEndToEndTest, ::testing::ValuesIn(Families()),
                         [](const ::testing::TestParamInfo<FamilyExchange>& info) { return info.param.Name; });

namespace {

// The unknown-request rule's answer to an unknown request: the request echoed, its service byte
// plus 0x40, filled up to the default length, which is held to what the protocol carries.
struct AutoAnswerCase {
    FamilyExchange Family;
    std::int32_t DefaultLength;
    std::size_t Carried; // the answer's bytes as the tester reads them
};

void PrintTo(const AutoAnswerCase& c, std::ostream* os) { *os << c.Family.Name << " " << c.DefaultLength; }

constexpr std::int32_t LongestDefaultLength = 4095;
const ByteString EchoedRequest{0x62, 0xF1, 0x90, 0x00, 0x00, 0x00}; // and the first three fillers

std::vector<AutoAnswerCase> AutoAnswerCases() {
    return {
        {IsoTp("CAN_Standard", 1, 1), LongestDefaultLength, LengthByteLongest},
        // 160 bytes would go out as a channel message: the longest length below it is taken.
        {Vag(), 0xA0, 0x9F},
        {KLine(KLineCases[0]), LongestDefaultLength, FormatSixBitsLongest},
    };
}

class AutoAnswerEndToEndTest : public ::testing::TestWithParam<AutoAnswerCase> {};

} // namespace

TEST_P(AutoAnswerEndToEndTest, TheDefaultLengthIsHeldToWhatTheProtocolCarries) {
    const AutoAnswerCase& a = GetParam();
    const FamilyExchange& c = a.Family;
    SimulationSetup setup = SetupOf(c);
    setup.Register = [&](TKRIXCommunicationThread& e) {
        e.AutoAnswer = 1;
        e.DefaultLength = a.DefaultLength;
    };
    EngineHarness harness;
    ASSERT_TRUE(harness.Load(setup));
    std::vector<BusFrame> traffic;
    ASSERT_TRUE(harness.Run(c.TesterFrames, 1, traffic));
    const TesterReading read = c.Read(EngineFramesOf(traffic));
    EXPECT_EQ(read.Fault, "");
    EXPECT_EQ(read.Message.size(), a.Carried);
    EXPECT_EQ(Slice(read.Message, 0, std::min(read.Message.size(), EchoedRequest.size())), EchoedRequest);
    const std::vector<OriglioEvent> log = harness.Events().Snapshot().Log;
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Type, OriglioItemType::AutoAnswered);
}

INSTANTIATE_TEST_SUITE_P(Families, AutoAnswerEndToEndTest, ::testing::ValuesIn(AutoAnswerCases()),
                         [](const ::testing::TestParamInfo<AutoAnswerCase>& info) { return info.param.Family.Name; });

// A CAN_VAG data request of 160 bytes: its wire text begins with a0, the first byte of a channel
// message, but the Rx routine tells a data message by its frames, so the store takes it and the
// engine answers it.
TEST(VagDataRequestEndToEndTest, ARequestWhoseLengthReadsAsAChannelMessageIsAnswered) {
    constexpr std::size_t ChannelLength = 0xA0;
    constexpr std::uint8_t VagMoreFrames = 0x20;
    constexpr std::uint8_t SequenceMask = 0x0F;
    constexpr std::size_t FirstFrameWireBytes = 6; // the length byte and five message bytes
    constexpr std::size_t FollowingBytes = 7;
    constexpr std::uint8_t AcknowledgeLengthByte = 0x02;
    const ByteString acknowledge = Concat({IdEcuBytes, {AcknowledgeLengthByte, 0xB7, 0xEB, 0, 0, 0, 0, 0, 0}});

    FamilyExchange c = Vag();
    c.Request = Concat({ReadIdentifier, AnswerOf(ChannelLength - ReadIdentifier.size())});
    c.RequestWire = WithLengthByte(c.Request);
    ASSERT_EQ(c.RequestWire.front(), ChannelLength);
    // The tester's frames: the first with the length behind the operation byte, then seven bytes each.
    c.TesterFrames = {Concat({{VagMoreFrames, VagLengthHigh}, Slice(c.RequestWire, 0, FirstFrameWireBytes)})};
    std::uint8_t sequence = 1;
    for (std::size_t from = FirstFrameWireBytes; from < c.RequestWire.size(); from += FollowingBytes, ++sequence) {
        const std::size_t to = std::min(from + FollowingBytes, c.RequestWire.size());
        const std::uint8_t operation = to < c.RequestWire.size() ? VagMoreFrames : VagOneFrame;
        c.TesterFrames.push_back(Concat({{static_cast<std::uint8_t>(operation | (sequence & SequenceMask))},
                                         Slice(c.RequestWire, from, to)}));
    }
    c.Answer = c.Message = AnswerOf(ReadIdentifier.size());
    c.AnswerWire = WithLengthByte(c.Answer);

    SimulationSetup setup = SetupOf(c);
    setup.MaxReqLen = static_cast<std::int32_t>(2 * c.Request.size());
    setup.Register = [&](TKRIXCommunicationThread& e) {
        ASSERT_TRUE(e.Store().AddRequest(HexText(c.Request), {HexText(c.Answer)}, Description, -1, RequestType::PSI));
    };
    EngineHarness harness;
    ASSERT_TRUE(harness.Load(setup));
    std::vector<BusFrame> traffic;
    ASSERT_TRUE(harness.Run(c.TesterFrames, 1, traffic));
    std::vector<ByteString> sent = EngineFramesOf(traffic);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), acknowledge); // the unit acknowledges the first frame
    sent.erase(sent.begin());
    const TesterReading read = c.Read(sent);
    EXPECT_EQ(read.Fault, "");
    EXPECT_EQ(read.Message, c.Message);
    EXPECT_EQ(harness.Events().Snapshot().Log,
              (std::vector<OriglioEvent>{{HexText(c.RequestWire), HexText(c.AnswerWire), OriglioItemType::Answered,
                                          std::string("PSI - ") + Description}}));
}

// An answer let past the rules (as a store without them would take it) that CAN_Standard cannot
// announce in a first frame: the unit sends nothing of it, where it once sent 10 01 00 62 ... and
// left the tester reading a one-byte answer, and the traffic log shows the request not answered.
TEST(UnframableAnswerEndToEndTest, NothingIsSentAndTheLogSaysNotSent) {
    const FamilyExchange c = IsoTp("CAN_Standard", 1, 1);
    const ByteString unframable = AnswerOf(LengthByteLongest + 1);
    SimulationSetup setup = SetupOf(c);
    setup.MaxAnsLen = static_cast<std::int32_t>(2 * unframable.size());
    setup.Register = [&](TKRIXCommunicationThread& e) {
        e.Store().SetRules(nullptr);
        ASSERT_TRUE(e.Store().AddRequest(HexText(c.Request), {HexText(unframable)}, Description, -1, RequestType::PSI));
        e.Store().SetRules(&e.Rules());
    };
    EngineHarness harness;
    ASSERT_TRUE(harness.Load(setup));
    // No flow control queued: a first frame would wait for it, and any frame sent shows here.
    harness.Expect({"Unframable",
                    {{BusFrame::FromTester, c.TesterFrames.front(), 0}},
                    {{HexText(c.RequestWire), "", OriglioItemType::NotSent, ""}},
                    {}});
}
