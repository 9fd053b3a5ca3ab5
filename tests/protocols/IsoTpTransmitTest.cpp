// Sending answers with the ISO 15765-2 style units.
#include <gtest/gtest.h>

#include "CAN_Mercedes.h"
#include "CAN_Opel.h"
#include "CAN_Standard.h"
#include "IsoTpUnits.h"
#include "MessageCapacity.h"
#include "BusLink.h"

using namespace isotp_test;

namespace {

// Tests the Tx routines of the ISO 15765-2 style units, taking each unit's expected behaviour from
// its IsoUnit row. Tx reads the tester's flow control from the link while it sends, so each test
// queues those frames before Send, sometimes with a future arrival time. The tests then compare
// the recorded frames with AnswerFrames and check their timestamps on the fake clock. Flow
// controls that a unit did not read are drained with its Rx routine, so the next case starts with
// an empty link. WireUnits leaves out the units whose answer names its identifier, because their
// Tx input is not wire bytes.
class IsoTpTransmit : public ::testing::Test {
protected:
    // Empty polls cost kPollCostMs of fake time, and the timing bounds below add it as slack.
    IsoTpTransmit() { link.EmptyPollCostMs = kPollCostMs; }

    // MultiFlag is 0 unless a test passes it; only the CAN_Opel test sets it to 1.
    TxResult Send(const IsoUnit& u, const Bytes& wire, std::uint8_t multiFlag = 0) {
        TTxInfo info;
        info.MultiFlag = multiFlag;
        return u.Tx(static_cast<std::int32_t>(wire.size()), wire.data(), &info);
    }

    FakeBusLink link;
};

// Keeps only the units whose Tx takes the wire layout, a length byte and then the message, because
// Wire and AnswerFrames build only that layout.
std::vector<IsoUnit> WireUnits() {
    std::vector<IsoUnit> v;
    for (const IsoUnit& u : AllIsoUnits())
        if (!u.IdentifiedAnswer) v.push_back(u);
    return v;
}

TEST_F(IsoTpTransmit, SingleFrames) {
    struct Case {
        const char* Unit;
        Bytes Wire;
        Bytes Frame;
    };
    const Bytes eight = Wire(Pattern(7)); // length byte 07 and seven message bytes
    const Bytes three = Wire(Pattern(3));
    // CAN_Standard and CAN_Opel always send a length byte of 8. CAN_PSA sends the data count, 4
    // for three message bytes plus their length byte. CAN_Thesis puts kUnitAddress first, which
    // leaves room for seven wire bytes, so its largest single frame holds six message bytes.
    const std::vector<Case> cases{
        {"CAN_Standard", eight, CanFrame(kIdEcu, kDlc8, eight)}, // 13 bytes
        {"CAN_Standard", three, CanFrame(kIdEcu, kDlc8, three)}, // length byte stays 8
        {"CAN_PSA", three, CanFrame(kIdEcu, 0x04, three)},
        {"CAN_PSA", eight, CanFrame(kIdEcu, 0x08, eight)},
        {"CAN_Opel", three, CanFrame(kIdEcu, kDlc8, three)},
        {"CAN_Thesis", Wire(Pattern(6)), CanFrame(kIdEcu, kDlc8, Cat({{kUnitAddress}, Wire(Pattern(6))}))},
        {"CAN_Thesis", three, CanFrame(kIdEcu, kDlc8, Cat({{kUnitAddress}, three}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Unit) + " " + Hex(c.Wire));
        link.ClearSent();
        EXPECT_EQ(Send(Unit(c.Unit), c.Wire), TxResult::Sent);
        ExpectFrames(link.Sent(), {c.Frame});
    }
}

// Nine wire bytes do not fit a single frame. The first frame is 0x10 followed by the first seven
// wire bytes, so the wire's length byte 0x08 becomes the announced length. The consecutive frame
// 0x21 carries the last two bytes. The flow control is queued first, because Tx waits for it after
// the first frame.
TEST_F(IsoTpTransmit, NineWireBytesGoOutAsFirstAndOneConsecutiveFrame) {
    const Bytes wire = Wire(Pattern(8));
    link.Receive({0x30, 0x00, 0x00});
    EXPECT_EQ(Send(Unit("CAN_Standard"), wire), TxResult::Sent);
    ExpectFrames(link.Sent(), {CanFrame(kIdEcu, kDlc8, Cat({{0x10, 0x08}, Slice(wire, 1, 6)})),
                               CanFrame(kIdEcu, kDlc8, Cat({{0x21}, Slice(wire, 7, 2)}))});
}

// Block size 0 means one flow control covers the whole answer. The check starts at the second
// consecutive frame, because the gap before the first consecutive frame includes the wait for flow
// control.
TEST_F(IsoTpTransmit, BlockSizeZeroSendsAllConsecutiveFramesSpaced) {
    const Bytes wire = Wire(Pattern(29));
    for (const IsoUnit& u : WireUnits()) {
        SCOPED_TRACE(u.Name);
        link.ClearSent();
        link.Receive(TesterFlowControl(u, kFlowContinue, kBlockSizeAll));
        EXPECT_EQ(Send(u, wire), TxResult::Sent);
        const std::vector<Bytes> expected = AnswerFrames(u, wire);
        ExpectFrames(link.Sent(), expected);
        const auto& sent = link.Sent();
        for (std::size_t i = 2; i < sent.size(); ++i)
            EXPECT_EQ(sent[i].AtMs - sent[i - 1].AtMs, u.SpacingMs) << "frame " << i;
    }
}

// Five flow controls arrive 300 ms apart. A unit that honours the block size needs a new one
// before each further consecutive frame, so frame i cannot leave before (i − 1) × 300 ms. The gap
// between frames stays within one interval plus one poll and one poll cost.
TEST_F(IsoTpTransmit, BlockSizeOneWaitsForFlowControlAfterEachFrame) {
    const Bytes wire = Wire(Pattern(29)); // first frame and four consecutive frames
    constexpr std::uint64_t kFlowControlEvery = 300;
    for (const IsoUnit& u : WireUnits()) {
        SCOPED_TRACE(u.Name);
        link.ClearSent();
        const std::uint64_t start = link.Now();
        for (int i = 0; i < 5; ++i)
            link.Receive(TesterFlowControl(u, kFlowContinue, kBlockSizeEach), start + i * kFlowControlEvery);
        EXPECT_EQ(Send(u, wire), TxResult::Sent);
        const std::vector<Bytes> expected = AnswerFrames(u, wire);
        ExpectFrames(link.Sent(), expected);
        const auto& sent = link.Sent();
        for (std::size_t i = 2; i < sent.size(); ++i) {
            const std::uint64_t gap = sent[i].AtMs - sent[i - 1].AtMs;
            if (u.HonoursBlockSize) {
                EXPECT_GE(sent[i].AtMs - start, (i - 1) * kFlowControlEvery) << "frame " << i;
                EXPECT_LE(gap, kFlowControlEvery + u.FlowControlPollMs + kPollCostMs) << "frame " << i;
            } else {
                EXPECT_EQ(gap, u.SpacingMs) << "frame " << i; // CAN_Thesis ignores the block size
            }
        }
        // Moves the clock past the last scheduled flow control so that every queued frame is due,
        // then reads the unused ones away.
        link.Clock().Advance(5 * kFlowControlEvery);
        while (link.Pending()) CallRx(u.Rx); // flow controls a unit did not wait for
    }
}

// With the length byte, the wire has 126 bytes: seven in the first frame and 119 in 17 consecutive
// frames. Byte 5 of each recorded frame is the first data byte, after four identifier bytes and
// the length byte. The sequence nibble runs 1 to F, then wraps to 0 and 1.
TEST_F(IsoTpTransmit, SequenceAfter2FIs20) {
    const Bytes wire = Wire(Pattern(125)); // 7 + 17 * 7 bytes
    link.Receive({0x30, 0x00, 0x00});
    EXPECT_EQ(Send(Unit("CAN_Standard"), wire), TxResult::Sent);
    const auto& sent = link.Sent();
    ASSERT_EQ(sent.size(), 18u);
    std::vector<std::uint8_t> pci;
    for (std::size_t i = 1; i < sent.size(); ++i) pci.push_back(sent[i].Data[5]);
    EXPECT_EQ(Hex(pci), "2122232425262728292a2b2c2d2e2f2021");
}

// A wait, an overflow, or a frame that is not flow control at all (here a single-frame request)
// ends the answer after the first frame with NotSent. Extended units expect the tester address in
// front.
TEST_F(IsoTpTransmit, FlowControlOtherThanContinueEndsTheAnswer) {
    const Bytes wire = Wire(Pattern(20));
    for (const IsoUnit& u : WireUnits()) {
        for (const Bytes& answer : {TesterFlowControl(u, kFlowWait, 0), TesterFlowControl(u, kFlowOverflow, 0),
                                    u.Extended ? Bytes{kTesterAddress, 0x03, 0x22, 0xF1, 0x90} : Bytes{0x03, 0x22, 0xF1, 0x90}}) {
            SCOPED_TRACE(std::string(u.Name) + " " + Hex(answer));
            link.ClearSent();
            link.Receive(answer);
            EXPECT_EQ(Send(u, wire), TxResult::NotSent);
            ExpectFrames(link.Sent(), {AnswerFrames(u, wire)[0]});
        }
    }
}

// The first flow control, with block size 1, lets exactly one consecutive frame out. The overflow
// read next stops the rest.
TEST_F(IsoTpTransmit, FlowControlAbortingAfterTheFirstBlock) {
    const IsoUnit& u = Unit("CAN_Standard");
    const Bytes wire = Wire(Pattern(29));
    link.Receive(TesterFlowControl(u, kFlowContinue, kBlockSizeEach));
    link.Receive(TesterFlowControl(u, kFlowOverflow, 0));
    EXPECT_EQ(Send(u, wire), TxResult::NotSent);
    const std::vector<Bytes> all = AnswerFrames(u, wire);
    ExpectFrames(link.Sent(), {all[0], all[1]});
}

// Twenty message bytes make every unit segment, including the identified-answer units. With no
// flow control queued, Tx sends only the first frame and waits at least its TxTimeoutMs. It
// overshoots by at most one poll interval plus one poll cost.
TEST_F(IsoTpTransmit, NoFlowControlInTimeGivesZero) {
    for (const IsoUnit& u : AllIsoUnits()) {
        SCOPED_TRACE(u.Name);
        link.ClearSent();
        const Bytes answer = AnswerBytes(u, Pattern(20));
        const std::uint64_t start = link.Now();
        EXPECT_EQ(Send(u, answer), TxResult::NotSent);
        const std::uint64_t took = link.Now() - start;
        EXPECT_GE(took, u.TxTimeoutMs);
        EXPECT_LE(took, u.TxTimeoutMs + u.FlowControlPollMs + kPollCostMs);
        EXPECT_EQ(link.Sent().size(), 1u);
    }
}

// The only flow control arrives 100 ms before the timeout. Units that honour block size 1 send one
// consecutive frame, then wait a full timeout, counted from that frame, for a second flow control
// that never comes. CAN_Thesis sends everything after the first one.
TEST_F(IsoTpTransmit, FlowControlJustInTimeAndTheSecondOneMissing) {
    const Bytes wire = Wire(Pattern(29));
    for (const IsoUnit& u : WireUnits()) {
        SCOPED_TRACE(u.Name);
        link.ClearSent();
        const std::uint64_t start = link.Now();
        link.Receive(TesterFlowControl(u, kFlowContinue, kBlockSizeEach), start + u.TxTimeoutMs - 100);
        const TxResult result = Send(u, wire);
        const std::vector<Bytes> all = AnswerFrames(u, wire);
        if (u.HonoursBlockSize) {
            EXPECT_EQ(result, TxResult::NotSent);
            ExpectFrames(link.Sent(), {all[0], all[1]});
            EXPECT_GE(link.Now() - link.Sent()[1].AtMs, u.TxTimeoutMs);
        } else {
            EXPECT_EQ(result, TxResult::Sent);
            ExpectFrames(link.Sent(), all);
        }
    }
}

// With MultiFlag 1, CAN_Opel sends the message without its length byte as one unsegmented frame on
// kIdEcu2, even at ten bytes. With MultiFlag 0, the same wire goes out segmented and needs flow
// control.
TEST_F(IsoTpTransmit, OpelMultiFlagSendsUnsegmentedOnSecondIdentifier) {
    const Bytes wire = Wire(Pattern(10));
    EXPECT_EQ(Send(Unit("CAN_Opel"), wire, 1), TxResult::Sent);
    ExpectFrames(link.Sent(), {CanFrame(kIdEcu2, kDlc8, Pattern(10))}); // n + 4 bytes
    link.ClearSent();
    link.Receive({0x30, 0x00, 0x00});
    EXPECT_EQ(Send(Unit("CAN_Opel"), wire, 0), TxResult::Sent);
    ExpectFrames(link.Sent(), AnswerFrames(Unit("CAN_Opel"), wire));
}

TEST_F(IsoTpTransmit, MercedesAnswersOnTheIdentifierInTheAnswer) {
    // Changing kIdEcu shows that the frames take the identifier from the answer, not the
    // configured one.
    SetIdEcu(0x000007E0); // not the identifier the answers name
    const Bytes identifier{0x00, 0x00, 0x07, 0xE8};
    const Bytes message = Cat({{0x62, 0xF1, 0x90}, Pattern(10)}); // 13 message bytes
    const Bytes longMessage = Pattern(300);
    struct Case {
        Bytes Answer;
        std::vector<Bytes> Frames;
    };
    // An answer is a length byte counting the identifier plus the message, then four identifier
    // bytes, then the message. 0x11 is 4 + 13, which is segmented with 0x10 0x0D. 0x07 is 4 + 3,
    // which gives single frame 0x03. The last case carries a 29-bit identifier.
    const std::vector<Case> cases{
        {Cat({{0x11}, identifier, message}),
         {CanFrame(0x7E8, kDlc8, Cat({{0x10, 0x0D}, Slice(message, 0, 6)})),
          CanFrame(0x7E8, kDlc8, Cat({{0x21}, Slice(message, 6, 7)}))}},
        {Cat({{0x07}, identifier, {0x62, 0xF1, 0x90}}), {CanFrame(0x7E8, kDlc8, {0x03, 0x62, 0xF1, 0x90})}},
        {Cat({{0x0B}, {0x18, 0xDA, 0xF1, 0x10}, Pattern(7)}), {CanFrame(0x18DAF110, kDlc8, Cat({{0x07}, Pattern(7)}))}},
    };
    for (const char* name : {"CAN_Mercedes", "CAN_UD1", "CAN_UD2"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + Hex(c.Answer));
            link.ClearSent();
            link.Receive({0x30, 0x00, 0x00});
            EXPECT_EQ(Send(Unit(name), c.Answer), TxResult::Sent);
            ExpectFrames(link.Sent(), c.Frames);
            // A single-frame answer leaves the queued flow control unread, so Rx consumes it here.
            if (link.Pending()) CallRx(Unit(name).Rx);
        }
        SCOPED_TRACE(std::string(name) + " 300 message bytes");
        link.ClearSent();
        link.Receive({0x30, 0x00, 0x00});
        // A length byte of 0x00 cannot count 304 bytes. The first frame still announces 300 (0x11
        // 0x2C), so the length comes from the bytes passed. 294 bytes take 42 consecutive frames,
        // and the last has sequence 42 & 0x0F = 0x0A, starting at byte 6 + 41 × 7 = 293.
        EXPECT_EQ(Send(Unit(name), Cat({{0x00}, identifier, longMessage})), TxResult::Sent);
        const auto& sent = link.Sent();
        ASSERT_EQ(sent.size(), 1u + 42u); // six bytes in the first frame, 294 in 42 more
        EXPECT_EQ(Hex(sent[0].Data), Hex(CanFrame(0x7E8, kDlc8, Cat({{0x11, 0x2C}, Slice(longMessage, 0, 6)}))));
        EXPECT_EQ(Hex(sent.back().Data), Hex(CanFrame(0x7E8, kDlc8, Cat({{0x2A}, Slice(longMessage, 293, 7)}))));
    }
}

TEST_F(IsoTpTransmit, MercedesAnswerWithoutRoomForItsIdentifierIsShown) {
    MessageRecorder messages;
    // Three bytes after the length byte cannot hold the four identifier bytes.
    const Bytes tooShort{0x03, 0x00, 0x07};
    EXPECT_EQ(Send(Unit("CAN_Mercedes"), tooShort), TxResult::FailureShown);
    EXPECT_TRUE(link.Sent().empty());
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_EQ(messages.Texts[0].rfind("TxData_CAN_1 function error ", 0), 0u) << messages.Texts[0];
}

// What a first frame cannot announce is not sent at all (the tester would read another length and
// take the rest of the frames for the answers to its next requests), with no message: the loop
// logs it as not sent. The longest that fits goes out whole.
TEST_F(IsoTpTransmit, AnAnswerLongerThanAFirstFrameAnnouncesIsNotSent) {
    // For identified-answer units, the message sits behind the length byte and this four-byte
    // identifier.
    const Bytes identifier{0x00, 0x00, 0x07, 0xE8};
    for (const IsoUnit& u : AllIsoUnits()) {
        SCOPED_TRACE(u.Name);
        // The wire's own length byte (255 message bytes), or a 12-bit length behind the identifier.
        const Bytes longest = u.IdentifiedAnswer ? Cat({{0x00}, identifier, Pattern(0xFFF)}) : Wire(Pattern(0xFF));
        const Bytes tooLong = u.IdentifiedAnswer ? Cat({{0x00}, identifier, Pattern(0x1000)})
                                                 : Cat({{0x01, 0x00}, Pattern(0x100)}); // pair 1 past 255
        // TxWireCapacity, given the unit's selector and the answer's first byte, must report
        // exactly the longest answer that still goes out.
        EXPECT_EQ(TxWireCapacity(u.TxSelector, longest[0], 2), static_cast<int>(longest.size()));
        link.ClearSent();
        MessageRecorder messages;
        EXPECT_EQ(Send(u, tooLong), TxResult::Unframable);
        EXPECT_TRUE(link.Sent().empty());
        EXPECT_TRUE(messages.Texts.empty());
        // Enough continue frames for any unit; the ones a unit does not read are drained at the
        // end.
        for (int i = 0; i < 600; ++i) link.Receive(TesterFlowControl(u, kFlowContinue, 0));
        EXPECT_EQ(Send(u, longest), TxResult::Sent);
        if (u.IdentifiedAnswer) {
            // A first frame of six message bytes announcing 0xFFF, then the other 4,089 by seven.
            const auto& sent = link.Sent();
            // Six bytes in the first frame, then 4,089 bytes in frames of seven, rounded up to
            // 585. The first frame puts the length's high nibble in 0x1F and its low byte 0xFF
            // next, followed by answer bytes 5..10, just past the length byte and identifier.
            ASSERT_EQ(sent.size(), 1u + (0xFFF - 6 + 6) / 7);
            EXPECT_EQ(Hex(sent[0].Data),
                      Hex(CanFrame(0x7E8, kDlc8, Cat({{0x1F, 0xFF}, Slice(longest, 5, 6)}))));
        } else {
            ExpectFrames(link.Sent(), AnswerFrames(u, longest));
        }
        for (const SentFrame& f : link.Sent()) EXPECT_LE(f.Length, 13); // identifier, length byte, 8 data bytes
        while (link.Pending()) CallRx(u.Rx);
    }
}

} // namespace
