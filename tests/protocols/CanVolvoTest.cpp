// CAN_Volvo: single frames 0xC8 + n, first frame 0x8F, middle frames 0x08 to 0x0F and a last
// frame 0x48 + r, without flow control.
#include <gtest/gtest.h>

#include "CAN_Volvo.h"
#include "TestFrames.h"

namespace {

// Tests the CAN_Volvo receive and send routines, RxData_CAN_9 and TxData_CAN_9, against a
// FakeBusLink. Receive tests queue tester frames on the link, call the Rx routine once, and check
// the result, the length and the hex text; that text starts with the marker byte the routine
// writes in front of the message. Send tests pass a marker byte and the message to the Tx routine
// and compare the frames the link recorded. The fixture sets a cost for each empty poll, so
// waiting moves the fake clock forward and elapsed time can be bounded.
constexpr std::uint8_t kSingle = 0xC8;
constexpr std::uint8_t kFirst = 0x8F;
constexpr std::uint8_t kMiddle = 0x08;
constexpr std::uint8_t kLast = 0x48;
// The time after which Rx gives up waiting for a last frame and delivers what it has. The timeout
// test accepts anything from this value up to one poll cost more.
constexpr std::uint32_t kRxTimeoutMs = 2000;

class CanVolvo : public ::testing::Test {
protected:
    // Every empty poll of the link advances its clock by kPollCostMs, which is the slack the
    // timing checks allow.
    CanVolvo() { link.EmptyPollCostMs = kPollCostMs; }

    TxResult Send(const Bytes& wire) {
        TTxInfo info;
        return TxData_CAN_9(static_cast<std::int32_t>(wire.size()), wire.data(), &info);
    }

    FakeBusLink link;
};

// The frames a tester sends for a message of more than seven bytes.
std::vector<Bytes> TesterFrames(const Bytes& message) {
    // The first frame takes seven bytes. Middle frames follow only while more than seven bytes
    // remain, so the last frame always carries one to seven bytes and its marker is 0x48 plus that
    // count. For 17 bytes this gives 0x8F with bytes 0..6, then 0x09 with 7..13, then 0x4B with
    // 14..16. For 14 bytes it gives no middle frame and a last frame of 0x4F.
    std::vector<Bytes> frames{Cat({{kFirst}, Slice(message, 0, 7)})};
    std::size_t at = 7;
    // k % 8 makes the middle markers run 0x09 to 0x0F and then wrap to 0x08.
    for (int k = 1; message.size() - at > 7; ++k, at += 7)
        frames.push_back(Cat({{static_cast<std::uint8_t>(kMiddle + (k % 8))}, Slice(message, at, 7)}));
    const Bytes rest = Slice(message, at, 7);
    frames.push_back(Cat({{static_cast<std::uint8_t>(kLast + rest.size())}, rest}));
    return frames;
}

TEST_F(CanVolvo, ReceivesSingleFrames) {
    // Each row gives a frame, then the expected result, length and text. A 0xC8 frame carrying no
    // bytes, and a frame whose first byte is no marker, both give result 0 with nothing delivered.
    ExpectDeliveries(link, RxData_CAN_9, {
        {{0xCB, 0x22, 0xF1, 0x90}, 1, 3, "cb22f190"},
        {Cat({{0xCF}, Pattern(7)}), 1, 7, "cf" + Hex(Pattern(7))},
        {{0xCF, 0x22}, 1, 1, "c922"}, // announces 7, carries 1: the marker follows the bytes
        {{0xC8, 0x22}, 0, 0, ""},
        {{0x03, 0x22, 0xF1, 0x90}, 0, 0, ""},
    });
}

TEST_F(CanVolvo, ReceivesSegmentedMessages) {
    // Eight bytes is a first frame plus a last frame of one byte, 0x49. Fourteen bytes is a first
    // frame plus a last frame of seven bytes, 0x4F. Seventeen bytes needs one middle frame.
    // Seventy bytes needs eight middle frames, so the counter wraps to 0x08.
    for (int size : {8, 14, 17, 70}) {
        SCOPED_TRACE(size);
        const Bytes message = Pattern(size);
        for (const Bytes& f : TesterFrames(message)) link.Receive(f);
        RxOutcome o = CallRx(RxData_CAN_9);
        EXPECT_EQ(o.Result, 1);
        EXPECT_EQ(o.Length, size);
        // Segmented messages are delivered with the 0x8F marker, whatever their length.
        EXPECT_EQ(o.Text, "8f" + Hex(message));
        EXPECT_EQ(link.Pending(), 0u);
    }
    // The unit sends no flow control while it receives.
    EXPECT_TRUE(link.Sent().empty());
}

TEST_F(CanVolvo, SeventeenBytesInFirstMiddleAndLastFrame) {
    const Bytes message = Pattern(17);
    link.Receive(Cat({{0x8F}, Slice(message, 0, 7)}));
    link.Receive(Cat({{0x09}, Slice(message, 7, 7)}));
    link.Receive(Cat({{0x4B}, Slice(message, 14, 3)}));
    RxOutcome o = CallRx(RxData_CAN_9);
    EXPECT_EQ(o.Length, 17);
    EXPECT_EQ(o.Text, "8f" + Hex(message));
}

TEST_F(CanVolvo, DeliversWhatItHasAfter2000ms) {
    const Bytes message = Pattern(7);
    const std::uint64_t start = link.Now();
    // A first frame with no last frame after it, so only the timeout can end this reception.
    link.Receive(Cat({{kFirst}, message}), start);
    RxOutcome o = CallRx(RxData_CAN_9);
    EXPECT_EQ(o.Result, 1);
    EXPECT_EQ(o.Length, 7);
    EXPECT_EQ(o.Text, "cf" + Hex(message)); // seven bytes take the single-frame marker
    EXPECT_GE(link.Now() - start, kRxTimeoutMs);
    EXPECT_LE(link.Now() - start, kRxTimeoutMs + kPollCostMs);
}

// All frames are queued, and Rx must still consume the ones past the buffer, or they would be
// taken as the start of the next message.
TEST_F(CanVolvo, MessageOfAnyLengthIsCutToTheBuffer) {
    const Bytes message = Pattern(BusMaxMessageBytes + 700, 0x00);
    for (const Bytes& f : TesterFrames(message)) link.Receive(f);
    RxOutcome o = CallRx(RxData_CAN_9);
    EXPECT_EQ(o.Result, 1);
    EXPECT_EQ(o.Length, BusMaxMessageBytes);
    EXPECT_EQ(o.Text, "8f" + Hex(Slice(message, 0, BusMaxMessageBytes)));
    EXPECT_EQ(link.Pending(), 0u); // read up to its last frame all the same
}

TEST_F(CanVolvo, LastFrameMarkerBeyondSevenBytesReadsOnlyWhatArrived) {
    link.Receive(Cat({{kFirst}, Pattern(7)}));
    link.Receive({0xC9, 0x01, 0x02}); // 0xC9 - 0x48 would be 129 bytes
    RxOutcome o = CallRx(RxData_CAN_9);
    EXPECT_EQ(o.Length, 9);
    EXPECT_EQ(o.Text, "8f" + Hex(Pattern(7)) + "0102");
}

// Every frame goes out with kIdEcu and a length byte of 8. The 71-byte case has nine middle
// frames: 0x09 to 0x0F, then 0x08 and 0x09. They carry 63 bytes, so one byte is left for the last
// frame, 0x49.
TEST_F(CanVolvo, SendsAnswers) {
    struct Case {
        int MessageBytes;
        std::vector<std::pair<std::uint8_t, Bytes>> Frames; // marker, message bytes
    };
    const Bytes m = Pattern(80);
    const std::vector<Case> cases{
        {7, {{0xCF, Slice(m, 0, 7)}}},
        {3, {{0xCB, Slice(m, 0, 3)}}},
        {14, {{0x8F, Slice(m, 0, 7)}, {0x4F, Slice(m, 7, 7)}}},
        {17, {{0x8F, Slice(m, 0, 7)}, {0x09, Slice(m, 7, 7)}, {0x4B, Slice(m, 14, 3)}}},
        {71, {{0x8F, Slice(m, 0, 7)}, {0x09, Slice(m, 7, 7)}, {0x0A, Slice(m, 14, 7)}, {0x0B, Slice(m, 21, 7)},
              {0x0C, Slice(m, 28, 7)}, {0x0D, Slice(m, 35, 7)}, {0x0E, Slice(m, 42, 7)}, {0x0F, Slice(m, 49, 7)},
              {0x08, Slice(m, 56, 7)}, {0x09, Slice(m, 63, 7)}, {0x49, Slice(m, 70, 1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.MessageBytes);
        link.ClearSent();
        const Bytes message = Slice(m, 0, c.MessageBytes);
        // Up to seven bytes go in as a single frame, so 3 gives 0xCB and 7 gives 0xCF. Anything
        // longer starts with the first-frame marker.
        const std::uint8_t marker = c.MessageBytes <= 7 ? kSingle + c.MessageBytes : kFirst;
        EXPECT_EQ(Send(Cat({{marker}, message})), TxResult::Sent);
        std::vector<Bytes> expected;
        for (const auto& [b0, bytes] : c.Frames) expected.push_back(CanFrame(kIdEcu, kDlc8, Cat({{b0}, bytes})));
        ExpectFrames(link.Sent(), expected);
    }
}

// No length field bounds a message, but nothing longer than a unit delivers goes out: a tester
// built the same way would cut it.
TEST_F(CanVolvo, AnAnswerLongerThanAUnitDeliversIsNotSent) {
    // The widest wire Tx accepts is the first-frame marker plus BusMaxMessageBytes, the most a
    // receiving unit delivers.
    const Bytes longest = Cat({{kFirst}, Pattern(BusMaxMessageBytes)});
    EXPECT_EQ(CanVolvoWireCapacity(), static_cast<int>(longest.size()));
    EXPECT_EQ(Send(Cat({longest, {0x00}})), TxResult::Unframable);
    EXPECT_TRUE(link.Sent().empty());
    EXPECT_EQ(Send(longest), TxResult::Sent);
    // One first frame of seven bytes, then the remaining BusMaxMessageBytes − 7 bytes in frames of
    // seven, rounded up.
    EXPECT_EQ(link.Sent().size(), 1u + (BusMaxMessageBytes - 7 + 6) / 7);
}

} // namespace
