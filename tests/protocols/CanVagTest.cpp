// CAN_VAG: raw channel messages, data frames with an operation-and-sequence byte, the
// acknowledgement of segmented requests and the process-wide sequence counter.
#include <gtest/gtest.h>

#include "CAN_VAG.h"
#include "TestFrames.h"

namespace {

// The high nibble of the operation-and-sequence byte: kMore on every frame but the last, kLast on
// the last or only one. The low nibble carries the sequence, so 0x13 is a last frame with sequence
// 3.
constexpr std::uint8_t kLast = 0x10;
constexpr std::uint8_t kMore = 0x20;
constexpr std::uint8_t kNegativeMark = 0x80;
constexpr std::uint8_t kEcuActivation = 4;
constexpr std::uint8_t kEndCommunication = 6;
constexpr std::uint8_t kPsi = 2;
constexpr std::uint32_t kRxTimeoutMs = 750;
constexpr std::uint32_t kRxPauseMs = 30;
// The single frame sent back for a segmented request once all of its frames are in.
const Bytes kAcknowledge = CanFrame(kIdEcu, 0x02, {0xB7, 0xEB, 0, 0, 0, 0, 0, 0});

class CanVag : public ::testing::Test {
protected:
    // The sequence counter is process-wide, so it is reset here and in the destructor; otherwise
    // one test's sends would shift the next test's sequence nibbles. The poll cost makes each
    // empty poll move the fake clock.
    CanVag() {
        link.EmptyPollCostMs = kPollCostMs;
        SetCanVagSequence(0);
    }
    ~CanVag() override { SetCanVagSequence(0); }

    // Every answer goes out through TxData_CAN_6 with the item type in TTxInfo; most tests send it
    // as kPsi.
    TxResult Send(const Bytes& wire, std::uint8_t itemType = kPsi) {
        TTxInfo info;
        info.ItemType = itemType;
        return TxData_CAN_6(static_cast<std::int32_t>(wire.size()), wire.data(), &info);
    }

    FakeBusLink link;
};

// Each row gives the bytes delivered, the expected result, length and hex text. For 0x1F 0x00 0x05
// 0x22 0xF1, a length of 5 is announced but two bytes follow, so the length is 2 and the text is
// the length byte plus those two: "0522f1".
TEST_F(CanVag, ReceivesSingleDeliveries) {
    ExpectDeliveries(link, RxData_CAN_6, {
        {{0xA0, 0x0F, 0x8A, 0xFF, 0x32, 0xFF}, 1, 6, "a00f8aff32ff"}, // channel message, raw
        {{0xA8}, 1, 1, "a8"},
        {{0x03, 0x22}, 1, 2, "0322"},                         // high nibble 0: raw as well
        {{0x13, 0x00, 0x03, 0x22, 0xF1, 0x90}, 1, 3, "0322f190"}, // a message in one frame
        {{0x1F, 0x00, 0x05, 0x22, 0xF1}, 1, 2, "0522f1"},     // announces 5, carries 2
        {{0x10, 0x00, 0x00}, 0, 0, ""},                       // length 0: nothing
        {{0xB5}, 0, 0, ""},                                   // the tester's acknowledgement
        {{0x35, 0x01}, 0, 0, ""},
        {{0x25, 0x00, 0x0C, 0x01}, 0, 0, ""},                 // first frame shorter than 8
    });
    // No single delivery, raw or data, is acknowledged.
    EXPECT_TRUE(link.Sent().empty());
}

// The first frame carries kMore with sequence 3, a two-byte length of 12 and 5 message bytes. The
// last frame carries kLast with sequence 4 and the other 7 bytes, so 5 + 7 = 12. The text starts
// with the length byte 0x0c.
TEST_F(CanVag, SegmentedRequestIsAcknowledgedOnce) {
    const Bytes message = Pattern(12);
    const Bytes first = Cat({{kMore | 0x3, 0x00, 0x0C}, Slice(message, 0, 5)});
    const Bytes last = Cat({{kLast | 0x4}, Slice(message, 5, 7)});
    struct Case {
        const char* Name;
        std::vector<Bytes> Deliveries;
    };
    const std::vector<Case> cases{
        {"frame by frame", {first, last}},
        {"both frames in one delivery", {Cat({first, last})}},
    };
    // Whether the frames come one per delivery or back to back in one, exactly one acknowledgement
    // goes out and nothing is left pending.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        link.ClearSent();
        for (const Bytes& d : c.Deliveries) link.Receive(d);
        RxOutcome o = CallRx(RxData_CAN_6);
        EXPECT_EQ(o.Result, 1);
        EXPECT_EQ(o.Length, 12);
        EXPECT_EQ(o.Text, "0c" + Hex(message));
        ExpectFrames(link.Sent(), {kAcknowledge});
        EXPECT_EQ(link.Pending(), 0u);
    }
}

TEST_F(CanVag, LaterDeliveriesMayHoldSeveralFramesToo) {
    // The first frame holds 5 bytes and the others 7 each. Its length byte, 26, shows up as "1a"
    // in the text.
    const Bytes message = Pattern(26); // 5 + 7 + 7 + 7
    link.Receive(Cat({{kMore, 0x00, 26}, Slice(message, 0, 5), {kMore | 1}, Slice(message, 5, 7)}));
    link.Receive(Cat({{kMore | 2}, Slice(message, 12, 7), {kLast | 3}, Slice(message, 19, 7)}));
    RxOutcome o = CallRx(RxData_CAN_6);
    EXPECT_EQ(o.Result, 1);
    EXPECT_EQ(o.Text, "1a" + Hex(message));
    EXPECT_EQ(link.Pending(), 0u);
}

// The last frame lands 800 ms after the first, past the 750 ms limit, so the request is dropped.
// The wait ends no earlier than the limit and no later than one 30 ms pause plus one poll past it.
TEST_F(CanVag, SegmentedRequestWithoutItsNextFrameIn750msIsDropped) {
    const Bytes message = Pattern(12);
    const std::uint64_t start = link.Now();
    link.Receive(Cat({{kMore, 0x00, 0x0C}, Slice(message, 0, 5)}), start);
    link.Receive(Cat({{kLast | 1}, Slice(message, 5, 7)}), start + kRxTimeoutMs + 50);
    RxOutcome o = CallRx(RxData_CAN_6);
    EXPECT_EQ(o.Result, 0);
    EXPECT_EQ(o.Length, 0);
    EXPECT_GE(link.Now() - start, kRxTimeoutMs);
    EXPECT_LE(link.Now() - start, kRxTimeoutMs + kRxPauseMs + kPollCostMs);

    link.ClearSent();
    link.Clock().Advance(1000);
    // This call takes the late frame on its own, so the next request starts clean. Its last frame
    // then comes 700 ms after the first, within the limit.
    CallRx(RxData_CAN_6); // the late frame alone
    const std::uint64_t again = link.Now();
    link.Receive(Cat({{kMore, 0x00, 0x0C}, Slice(message, 0, 5)}), again);
    link.Receive(Cat({{kLast | 1}, Slice(message, 5, 7)}), again + kRxTimeoutMs - 50);
    o = CallRx(RxData_CAN_6);
    EXPECT_EQ(o.Result, 1);
    EXPECT_EQ(o.Text, "0c" + Hex(message));
}

// Starting at 0x0E, the sends carry sequences 0xE, 0xF and then 0x0, since only the low nibble is
// kept. Each frame has length 8: the operation byte, 0x00, and the six answer bytes.
TEST_F(CanVag, DataAnswerInOneFrameCarriesTheSequence) {
    const Bytes answer{0x05, 0x62, 0xF1, 0x90, 0x41, 0x42};
    SetCanVagSequence(0x0E);
    EXPECT_EQ(Send(answer), TxResult::Sent);
    EXPECT_EQ(Send(answer), TxResult::Sent);
    EXPECT_EQ(Send(answer), TxResult::Sent); // after 0x1F comes 0x10
    const Bytes data = Cat({{0x00}, answer});
    ExpectFrames(link.Sent(), {CanFrame(kIdEcu, 0x08, Cat({{kLast | 0xE}, data})),
                               CanFrame(kIdEcu, 0x08, Cat({{kLast | 0xF}, data})),
                               CanFrame(kIdEcu, 0x08, Cat({{kLast | 0x0}, data}))});
}

// With the counter at 0, the frame's first byte is kLast alone. kNegativeMark then stands where
// data frames carry 0x00, and the four answer bytes follow.
TEST_F(CanVag, NegativeAnswerIsMarked) {
    const Bytes answer{0x03, 0x7F, 0x22, 0x31};
    EXPECT_EQ(Send(answer), TxResult::Sent);
    ExpectFrames(link.Sent(), {CanFrame(kIdEcu, 0x06, Cat({{kLast, kNegativeMark}, answer}))});
}

// The first frame holds kMore, 0x00 and 6 wire bytes; every later frame holds one operation byte
// and up to 7 bytes. For n = 14 that gives bytes 0–5, then 6–12 (8 bytes remain, so kMore), then
// 13 under kLast. Seven bytes already need two frames.
TEST_F(CanVag, SevenWireBytesAndMoreAreSegmentedInFramesOfEightBytes) {
    for (int n : {7, 8, 13, 14, 40}) {
        SCOPED_TRACE(n);
        link.ClearSent();
        SetCanVagSequence(0x0D);
        const Bytes answer = Cat({{static_cast<std::uint8_t>(n - 1)}, Pattern(n - 1)});
        EXPECT_EQ(Send(answer), TxResult::Sent);
        std::vector<Bytes> expected{CanFrame(kIdEcu, 0x08, Cat({{kMore | 0xD, 0x00}, Slice(answer, 0, 6)}))};
        std::uint8_t sequence = 0xE;
        for (int at = 6; at < n; at += 7) {
            const Bytes chunk = Slice(answer, at, 7);
            const std::uint8_t op = n - at > 7 ? kMore : kLast;
            expected.push_back(CanFrame(kIdEcu, static_cast<std::uint8_t>(chunk.size() + 1),
                                        Cat({{static_cast<std::uint8_t>(op | (sequence++ & 0x0F))}, chunk})));
        }
        ExpectFrames(link.Sent(), expected);
        for (const SentFrame& f : link.Sent()) EXPECT_LE(f.Length, 13);
        // After the send, the counter's low nibble is the sequence the next frame would carry.
        EXPECT_EQ(CanVagSequence() & 0x0F, sequence & 0x0F);
    }
}

// The activation answer goes to kIdEcu2 without an operation byte and resets the counter to 0. The
// next one-frame answer then carries kLast | 0. The 11-byte answer takes two frames, the first
// carrying kMore | 1.
TEST_F(CanVag, EcuActivationAnswerResetsTheSequence) {
    SetCanVagSequence(0x07);
    EXPECT_EQ(Send({0x02, 0x50, 0x89}, kEcuActivation), TxResult::Sent);
    EXPECT_EQ(CanVagSequence(), 0);
    EXPECT_EQ(Send({0x02, 0x50, 0x89}), TxResult::Sent);
    EXPECT_EQ(Send(Cat({{0x0A}, Pattern(10)})), TxResult::Sent);
    const auto& sent = link.Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(Hex(sent[0].Data), Hex(CanFrame(kIdEcu2, 0x02, {0x50, 0x89}))); // n + 4 bytes
    EXPECT_EQ(sent[1].Data[5], kLast | 0x0);
    EXPECT_EQ(sent[2].Data[5], kMore | 0x1);
}

// Channel answers go out raw with their own length, and an End Communication answer is sent
// without its leading length byte.
TEST_F(CanVag, ChannelAndEndCommunicationAnswers) {
    struct Case {
        Bytes Answer;
        std::uint8_t ItemType;
        Bytes Frame;
    };
    const std::vector<Case> cases{
        {{0xA1, 0x0F, 0x8A, 0xFF, 0x4A, 0xFF}, kPsi, CanFrame(kIdEcu, 0x06, {0xA1, 0x0F, 0x8A, 0xFF, 0x4A, 0xFF})},
        {{0xA8}, kPsi, CanFrame(kIdEcu, 0x01, {0xA8})},
        {{0x01, 0xA8}, kEndCommunication, CanFrame(kIdEcu, 0x01, {0xA8})}, // six bytes
        {{0x02, 0xA8, 0x01}, kEndCommunication, CanFrame(kIdEcu, 0x01, {0xA8, 0x01})}, // n + 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.Answer));
        link.ClearSent();
        EXPECT_EQ(Send(c.Answer, c.ItemType), TxResult::Sent);
        ExpectFrames(link.Sent(), {c.Frame});
    }
    // None of these sends changes the sequence counter.
    EXPECT_EQ(CanVagSequence(), 0); // none of them is a data frame
}

// What one frame cannot hold is not sent at all, with no message (the loop logs it as not sent);
// an End Communication answer without its byte is a failure shown.
TEST_F(CanVag, AnswersThatFitNoFrameAreNotSent) {
    // This records the messages shown during the test. Each case is longer than the capacity
    // CanVagTxWireCapacity gives for its first byte and item type, so it is refused as Unframable:
    // no frame is sent and no message is shown.
    MessageRecorder messages;
    const std::vector<std::pair<Bytes, std::uint8_t>> cases{
        {Cat({{0xA0}, Pattern(8)}), kPsi},                // nine raw bytes
        {Cat({{0x09}, Pattern(9)}), kEcuActivation},      // nine data bytes
        {Cat({{0x09}, Pattern(9)}), kEndCommunication},   // nine data bytes
        {Cat({{0x01}, {0x00}, Pattern(0xFF)}), kPsi},    // pair 4 past 255: a two-byte length
    };
    for (const auto& [answer, itemType] : cases) {
        SCOPED_TRACE(Hex(answer));
        EXPECT_GT(static_cast<int>(answer.size()), CanVagTxWireCapacity(answer[0], itemType));
        EXPECT_EQ(Send(answer, itemType), TxResult::Unframable);
    }
    EXPECT_TRUE(link.Sent().empty());
    EXPECT_TRUE(messages.Texts.empty());

    // An End Communication answer of length 0 has no byte to send. It is the one refusal that
    // shows a message, which begins with the function's name.
    EXPECT_EQ(Send({0x00}, kEndCommunication), TxResult::FailureShown);
    EXPECT_TRUE(link.Sent().empty());
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_EQ(messages.Texts[0].rfind("TxData_CAN_6 function error ", 0), 0u) << messages.Texts[0];

    // The longest data message: its length byte 0xFF in the first frame, then 250 bytes in 36 more.
    const Bytes longest = Cat({{0xFF}, Pattern(0xFF)});
    EXPECT_EQ(Send(longest, kPsi), TxResult::Sent);
    // The 256 wire bytes fill 6 in the first frame, leaving 250. That needs ceil(250 / 7) = 36
    // more frames: 35 of 7 bytes and a last one of 5.
    ASSERT_EQ(link.Sent().size(), 1u + 36u);
    EXPECT_EQ(link.Sent()[0].Data[5 + 1], 0x00); // the high length byte
    EXPECT_EQ(link.Sent()[0].Data[5 + 2], 0xFF); // the wire's length byte
}

} // namespace
