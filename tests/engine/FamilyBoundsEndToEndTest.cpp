// The longest answer each protocol family carries, end to end: registered through the engine's
// store (an answer one byte longer is refused there, with the rules' message), sent by the engine
// on its own thread over the fake link library it loads itself, and read back from the frames
// exactly as the family's tester reads them. A CAN_VAG data request whose length byte reads as a
// channel message's first byte, answered. And an answer the unit cannot frame, let past the
// rules: nothing of it is sent and the traffic log says "not sent".
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/EngineHarness.h"
#include "fixtures/TesterReading.h"

namespace {

// ---- the bus ----------------------------------------------------------------------------------

constexpr std::uint32_t IdEcu = 0x7E8; // ID_ECU of every CAN simulation here
const ByteString IdEcuBytes{0x00, 0x00, 0x07, 0xE8};
// CAN_Mercedes answers on the identifier its answer text begins with, not on ID_ECU.
const ByteString AnswerIdentifier{0x18, 0xDA, 0xF1, 0x10};
constexpr std::uint32_t AnswerIdentifierValue = 0x18DAF110;
constexpr std::size_t CanDataBytes = 8;
constexpr std::uint8_t TesterPadding = 0x55;
constexpr std::uint8_t FlowControl = 0x30; // continue to send
constexpr std::uint8_t BlockSizeAll = 0x00;
constexpr std::uint8_t NoSeparation = 0x00;
constexpr std::uint8_t EcuExtendedAddress = 0x10; // what a CAN_Thesis tester puts first toward the ECU
constexpr std::uint8_t VagOneFrame = 0x10;       // a data message in one frame, sequence 0
constexpr std::uint8_t VagLengthHigh = 0x00;
constexpr std::uint8_t VolvoSingleBase = 0xC8;   // + message bytes
constexpr std::uint8_t VolvoFirstMarker = 0x8F;
constexpr std::size_t VolvoSingleMost = 7;

constexpr std::uint8_t EcuAddress = 0x10;
constexpr std::uint8_t TesterAddress = 0xF1;
constexpr std::uint8_t AddressModeFormat = 0x80;
constexpr std::uint8_t BareFormat = 0x00;

// ---- what each family carries -----------------------------------------------------------------

constexpr std::size_t LengthByteLongest = 0xFF;   // a length byte; a first frame's low length byte
constexpr std::size_t TwelveBitLongest = 0xFFF;   // the longest message a unit delivers
constexpr std::size_t FormatSixBitsLongest = 0x3F;
constexpr std::size_t FormatNibbleLongest = 0x0F;
constexpr std::size_t IdentifierBytes = 4;
constexpr std::size_t OwnLengthByte = 1; // pack pair 2: the text carries the wire's length byte

// ---- the messages -----------------------------------------------------------------------------

const ByteString ReadIdentifier{0x22, 0xF1, 0x90};
const ByteString ReadOtherIdentifier{0x22, 0xF1, 0x91};
constexpr std::uint8_t PositiveAnswer = 0x62;
constexpr std::uint8_t OneMoreByte = 0xEE;
constexpr const char* Description = "Longest answer";

// n bytes: the answer's service byte, then a count that shows any byte lost or shifted.
ByteString AnswerOf(std::size_t n) {
    ByteString bytes(n);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    if (n > 0) bytes[0] = PositiveAnswer;
    return bytes;
}

// Pack pairs 1 and 4: the message length byte, then the message.
ByteString WithLengthByte(const ByteString& message) {
    return Concat({{static_cast<std::uint8_t>(message.size())}, message});
}

// Pack pair 6.
ByteString VolvoWire(const ByteString& message) {
    const std::size_t n = message.size();
    return Concat({{n <= VolvoSingleMost ? static_cast<std::uint8_t>(VolvoSingleBase + n) : VolvoFirstMarker}, message});
}

ByteString CanFrameOf(const ByteString& data) {
    ByteString frame = data;
    frame.resize(CanDataBytes, TesterPadding);
    return frame;
}

// A K-line frame as pack pairs 3 and 5 build it: format, two addresses, the length where the
// layout carries it, the message, the 8-bit sum.
struct KLineLayout {
    KLineLength Length;
    std::uint8_t Format; // Fmt_Tx
    std::uint8_t FirstAddress;
    std::uint8_t SecondAddress;
};

ByteString KLineFrame(const KLineLayout& l, const ByteString& message) {
    const auto n = static_cast<std::uint8_t>(message.size());
    std::uint8_t format = l.Format;
    if (l.Length == KLineLength::FormatSixBits) format = static_cast<std::uint8_t>(format + n);
    if (l.Length == KLineLength::FormatHighNibble) format = static_cast<std::uint8_t>(format + n * 16);
    ByteString frame{format, l.FirstAddress, l.SecondAddress};
    if (l.Length == KLineLength::LengthByte) frame.push_back(n);
    frame.insert(frame.end(), message.begin(), message.end());
    frame.push_back(static_cast<std::uint8_t>(std::accumulate(frame.begin(), frame.end(), 0u) & 0xFFu));
    return frame;
}

// ---- the cases --------------------------------------------------------------------------------

using Reader = std::function<TesterReading(const std::vector<ByteString>&)>;

struct FamilyExchange {
    std::string Name;
    std::string ProtocolKeys; // the protocol.ini keys that choose the unit and the pack pair
    std::string Simulation;
    int Row = 1;              // of the frame-structure table
    ByteString Request;       // plain texts
    ByteString OtherRequest;
    ByteString RequestWire;   // as the unit delivers it
    std::vector<ByteString> TesterFrames; // the request's frames, then the tester's flow control
    ByteString Answer;        // the longest the family carries
    ByteString AnswerWire;
    ByteString Message;       // what the tester reads of it
    Reader Read;
    std::string Unit;
};

void PrintTo(const FamilyExchange& c, std::ostream* os) { *os << c.Name; }

std::string Keys(int rx, int tx, const std::string& more = "") {
    return "Rx_Answer_Function=" + std::to_string(rx) + "\r\nTx_Composer_Function=" + std::to_string(tx) + "\r\n" +
           more;
}

std::string KLineSimulation(std::uint8_t fmt, std::uint8_t tgt, std::uint8_t src, int header) {
    const ByteString values{fmt, tgt, src};
    const std::string hex = HexText(values);
    return "[PROTOCOL]\r\nPROTOCOL=1\r\nType=KL\r\nSetMux=000700000000\r\nInit_Ecu=2\r\n"
           "Fmt_Tx=" + hex.substr(0, 2) + "\r\nTgt=" + hex.substr(2, 2) + "\r\nSrc=" + hex.substr(4, 2) +
           "\r\nLen_Header_Rx=" + std::to_string(header) + "\r\nLen_Header_Tx=" + std::to_string(header) +
           "\r\n[KL]\r\nBaude=10400\r\nStop=1\r\nData=8\r\n[TESTER_PRESENT]\r\nR=3e01\r\nA=7e\r\n";
}

const ByteString TesterFlowControl{FlowControl, BlockSizeAll, NoSeparation};

// ISO 15765-2 with pack pair 1: the wire's length byte is the single frame's PCI or the first
// frame's low length byte.
FamilyExchange IsoTp(const std::string& unit, int rx, int tx) {
    FamilyExchange c;
    c.Name = unit;
    c.ProtocolKeys = Keys(rx, tx);
    c.Simulation = CanStandardSimulation;
    c.Request = ReadIdentifier;
    c.OtherRequest = ReadOtherIdentifier;
    c.RequestWire = WithLengthByte(c.Request);
    c.TesterFrames = {CanFrameOf(c.RequestWire), CanFrameOf(TesterFlowControl)};
    c.Answer = AnswerOf(LengthByteLongest);
    c.AnswerWire = WithLengthByte(c.Answer);
    c.Message = c.Answer;
    c.Read = [](const std::vector<ByteString>& frames) { return ReadIsoTp(frames, IdEcu, false); };
    c.Unit = unit;
    return c;
}

FamilyExchange Thesis() {
    FamilyExchange c = IsoTp("CAN_Thesis", 10, 10);
    c.TesterFrames = {Concat({{EcuExtendedAddress}, c.RequestWire}), Concat({{EcuExtendedAddress}, TesterFlowControl})};
    c.Read = [](const std::vector<ByteString>& frames) { return ReadIsoTp(frames, IdEcu, true); };
    return c;
}

// The answer's identifier counts in its plain text, behind the wire's length byte.
FamilyExchange Identified(const std::string& unit, int selector) {
    FamilyExchange c = IsoTp(unit, selector, selector);
    c.Message = AnswerOf(LengthByteLongest - IdentifierBytes);
    c.Answer = Concat({AnswerIdentifier, c.Message});
    c.AnswerWire = WithLengthByte(c.Answer);
    c.Read = [](const std::vector<ByteString>& frames) { return ReadIsoTp(frames, AnswerIdentifierValue, false); };
    return c;
}

// Pack pair 2: the texts carry their own length byte, so the first frame's 12-bit length is
// bounded only by the longest message a unit delivers.
FamilyExchange IdentifiedOwnLengthByte() {
    FamilyExchange c = Identified("CAN_Mercedes", 11);
    c.Name = "CAN_Mercedes_OwnLengthByte";
    c.ProtocolKeys = Keys(11, 11, "Pack_Function=2\r\n");
    c.Request = WithLengthByte(ReadIdentifier);
    c.OtherRequest = WithLengthByte(ReadOtherIdentifier);
    c.RequestWire = c.Request;
    c.Message = AnswerOf(TwelveBitLongest - OwnLengthByte - IdentifierBytes);
    const auto lengthLowByte = static_cast<std::uint8_t>(c.Message.size()); // the unit does not read it
    c.Answer = Concat({{lengthLowByte}, AnswerIdentifier, c.Message});
    c.AnswerWire = c.Answer;
    return c;
}

// CAN_VAG: a data message's first frame announces the wire's length byte behind a high byte of 0.
FamilyExchange Vag() {
    FamilyExchange c = IsoTp("CAN_VAG", 6, 6);
    c.TesterFrames = {Concat({{VagOneFrame, VagLengthHigh}, c.RequestWire})};
    c.Read = [](const std::vector<ByteString>& frames) { return ReadVag(frames, IdEcu); };
    return c;
}

// CAN_Volvo: no length field; the markers segment the longest message a unit delivers.
FamilyExchange Volvo() {
    FamilyExchange c = IsoTp("CAN_Volvo", 9, 9);
    c.RequestWire = VolvoWire(c.Request);
    c.TesterFrames = {c.RequestWire};
    c.Answer = AnswerOf(TwelveBitLongest);
    c.AnswerWire = VolvoWire(c.Answer);
    c.Message = c.Answer;
    c.Read = [](const std::vector<ByteString>& frames) { return ReadVolvo(frames, IdEcu); };
    return c;
}

// K-line: the request and the answer are whole frames, their address bytes in the order each
// layout places them.
struct KLineCase {
    const char* Name;
    const char* Unit;
    int Rx;
    int Tx;
    int Row;
    std::uint8_t Format;
    std::uint8_t Tgt; // the simulation's Tgt and Src
    std::uint8_t Src;
    int Header;       // Len_Header_Rx and Len_Header_Tx
    KLineLength Length;
    std::pair<std::uint8_t, std::uint8_t> AnswerAddresses;
    std::size_t Longest;
};

FamilyExchange KLine(const KLineCase& k) {
    FamilyExchange c;
    c.Name = k.Name;
    c.ProtocolKeys = Keys(k.Rx, k.Tx);
    c.Simulation = KLineSimulation(k.Format, k.Tgt, k.Src, k.Header);
    c.Row = k.Row;
    c.Request = ReadIdentifier;
    c.OtherRequest = ReadOtherIdentifier;
    const KLineLayout request{k.Length, k.Format, EcuAddress, TesterAddress};
    const KLineLayout answer{k.Length, k.Format, k.AnswerAddresses.first, k.AnswerAddresses.second};
    c.RequestWire = KLineFrame(request, c.Request);
    c.TesterFrames = {c.RequestWire};
    c.Answer = AnswerOf(k.Longest);
    c.AnswerWire = KLineFrame(answer, c.Answer);
    c.Message = c.Answer;
    const KLineTester tester{k.Length, answer.FirstAddress, answer.SecondAddress};
    c.Read = [tester](const std::vector<ByteString>& frames) { return ReadKLine(frames, tester); };
    c.Unit = k.Unit;
    return c;
}

constexpr int RowFormatLength = 3; // FMT;TGT;SRC;SID;DATA;CHS toward the ECU, FMT;SRC;TGT;... back
constexpr int RowLengthByte = 4;   // FMT;SRC;TGT;LEN;SID;DATA;CHS toward the ECU, FMT;TGT;SRC;LEN;... back
constexpr int HeaderFormatLength = 3;
constexpr int HeaderLengthByte = 4;
constexpr std::pair<std::uint8_t, std::uint8_t> ToTester{TesterAddress, EcuAddress};
// Pack pair 5 lays the answer out as a request.
constexpr std::pair<std::uint8_t, std::uint8_t> AsRequest{EcuAddress, TesterAddress};

// clang-format off
const KLineCase KLineCases[] = {
    // The SRC field carries Tgt, the TGT field Src: row 3's request layout puts TGT first.
    {"KL_KW2000_FormatLength", "KL_KW2000", 3, 8, RowFormatLength, AddressModeFormat, TesterAddress, EcuAddress,
     HeaderFormatLength, KLineLength::FormatSixBits, ToTester, FormatSixBitsLongest},
    {"KL_KW2000_LengthByte", "KL_KW2000", 3, 8, RowLengthByte, AddressModeFormat, EcuAddress, TesterAddress,
     HeaderLengthByte, KLineLength::LengthByte, ToTester, LengthByteLongest},
    {"KL_KW2000_Pack5_FormatNibble", "KL_KW2000", 8, 8, RowFormatLength, BareFormat, TesterAddress, EcuAddress,
     HeaderFormatLength, KLineLength::FormatHighNibble, AsRequest, FormatNibbleLongest},
    {"KL_KW2000_Pack5_LengthByte", "KL_KW2000", 8, 8, RowLengthByte, AddressModeFormat, EcuAddress, TesterAddress,
     HeaderLengthByte, KLineLength::LengthByte, AsRequest, LengthByteLongest},
    {"KL_VAG_FormatLength", "KL_VAG", 7, 7, RowFormatLength, AddressModeFormat, TesterAddress, EcuAddress,
     HeaderFormatLength, KLineLength::FormatSixBits, ToTester, FormatSixBitsLongest},
};
// clang-format on

std::vector<FamilyExchange> Families() {
    std::vector<FamilyExchange> cases = {
        IsoTp("CAN_Standard", 1, 1), IsoTp("CAN_PSA", 2, 2), IsoTp("CAN_Opel", 4, 3), Thesis(),
        Identified("CAN_Mercedes", 11), Identified("CAN_UD1", 12), Identified("CAN_UD2", 13),
        IdentifiedOwnLengthByte(), Vag(), Volvo(),
    };
    for (const KLineCase& k : KLineCases) cases.push_back(KLine(k));
    return cases;
}

SimulationSetup SetupOf(const FamilyExchange& c) {
    SimulationSetup setup;
    setup.ProtocolTable = "[PROTOCOL1]\r\nMode=1\r\nSimulator_System=77\r\nUnknownRequest_Function=1\r\n" + c.ProtocolKeys;
    setup.Simulation = c.Simulation;
    setup.FrameStructureRow = c.Row;
    setup.MaxAnsLen = static_cast<std::int32_t>(2 * (c.Answer.size() + 1)); // the store's own limit is no bound here
    return setup;
}

std::string Overlong(std::size_t bytes, const std::string& unit, std::size_t longest) {
    return "Overlong Answer: " + std::to_string(bytes) + " bytes, but " + unit + " carries at most " +
           std::to_string(longest) + " bytes!";
}

std::vector<ByteString> EngineFramesOf(const std::vector<BusFrame>& traffic) {
    std::vector<ByteString> frames;
    for (const BusFrame& f : traffic)
        if (f.Dir == BusFrame::ToTester) frames.push_back(f.Bytes);
    return frames;
}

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
    EXPECT_TRUE(refusal.ends_with(Overlong(c.Answer.size() + 1, c.Unit, c.Answer.size()))) << refusal;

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
