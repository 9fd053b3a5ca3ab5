// Reading and judging the device's answers on a virtual clock: the reader's time-outs and gaps,
// refused frames, the answer check and the transaction's results.
#include "DeviceProtocol.h"
#include "LogCapture.h"
#include "ScriptedLink.h"
#include "TransparentModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// One entry of a scripted answer: the bytes the link delivers once gapMs has passed since the
// entry before it. The six 500 ms gaps below add up to 3000, so the seventh entry comes at 3500.
struct Step {
    std::uint64_t gapMs;
    Bytes bytes;
};

// Gives each case a fresh clock, link and protocol. The members are built in the order they are
// declared, and each takes the one above it, so reordering them would hand over references to
// objects not yet built. The script is queued in the body, after the link exists.
struct Fixture {
    explicit Fixture(const std::vector<Step>& script = {}) {
        for (const Step& s : script)
            link.Then(s.gapMs, s.bytes);
    }
    VirtualClock clock{5000};
    DeviceClock deviceClock{&clock};
    ScriptedLink link{clock};
    DeviceProtocol protocol{link, deviceClock};
};

// The reference answer to row PX. Every case that is read successfully, except the longest frame,
// expects lastReceived to equal it.
const Bytes GoodAnswer = Answer({0x62, 'P', 'X', 0x00, 0x00, 0x03, 0xE8});
// Contains no 0x5B, the first byte of every frame head built here, so the reader has nothing to
// mistake for a frame start.
const Bytes Garbage = {0x00, 0xFF, 0x13, 0xA5};

// Head assumes n is at most b.size(); nothing checks it.
Bytes Head(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }
Bytes Tail(const Bytes& b, std::size_t n) { return Bytes(b.begin() + static_cast<std::ptrdiff_t>(n), b.end()); }

// A frame head alone: 5B 01 20 00, then the total length big-endian (1025 gives 0x04 0x01), then
// bytesAfter zero bytes. There is no sum, so only the length check can judge it.
Bytes WithLength(std::uint16_t total, std::size_t bytesAfter) {
    Bytes b(6 + bytesAfter, 0x00);
    const std::uint8_t head[6] = {0x5B, 0x01, 0x20, 0x00, static_cast<std::uint8_t>(total >> 8),
                                  static_cast<std::uint8_t>(total & 0xFF)};
    for (std::size_t i = 0; i < 6; ++i)
        b[i] = head[i];
    return b;
}

// A bus frame as a device still in transparent mode delivers it.
const Bytes Tester =
    KrixEmu::TransparentModel::ReceivedFrame({0x00, 0x00, 0x07, 0xE0, 0x08, 0x02, 0x3E, 0x00, 0x55, 0x55, 0x55, 0x55, 0x55});

} // namespace

TEST(DeviceFrameRead, RxControllaCases) {
    // Byte 1 is changed and the two last bytes are resealed, so the sum is right and only the
    // header is wrong. The expected log, "Wrong Pack" rather than "WRONG CHECKSUM", bears this
    // out.
    Bytes wrongHeader = GoodAnswer;
    wrongHeader[1] = 0x02;
    wrongHeader = Sealed(Head(wrongHeader, wrongHeader.size() - 2));
    Bytes wrongSum = GoodAnswer;
    wrongSum.back() ^= 0x01;
    std::vector<Step> garbageEvery500;
    // Six single bytes of garbage, one every 500 ms, then the answer at 3500. The answer comes
    // after the 3000 ms time-out, so it is a time-out if garbage does not start the wait again.
    for (int i = 0; i < 6; ++i)
        garbageEvery500.push_back({500, {0x00}});
    garbageEvery500.push_back({500, GoodAnswer}); // at 3500: too late when the garbage is no restart
    // longest carries 3 + 1013 payload bytes; the six head bytes and two sum bytes bring it to
    // 1024, the largest length accepted. Its 1013 bytes of 0xFF alone sum to 258315, far beyond 16
    // bits.
    Bytes full(1024 - 9, 0xFF);                   // sum well above 65535
    const Bytes longest = Answer(Concat({0x62, 'P', 'X'}, Head(full, 1024 - 11)));
    // Like garbageEvery500, but with whole bus frames: dropping them gives the answer no extra
    // time.
    std::vector<Step> testerEvery500;
    for (int i = 0; i < 6; ++i)
        testerEvery500.push_back({500, Tester});
    testerEvery500.push_back({500, GoodAnswer}); // at 3500: the bus frames gave no more time
    // Bytes 1 and 2 of the transparent head are overwritten. The read fails outright rather than
    // skipping ahead to the good answer 10 ms later.
    Bytes overLongTransparent = Tester;          // a length beyond any frame: no transparent frame
    overLongTransparent[1] = 0x04;
    overLongTransparent[2] = 0x01;

    // An empty log means the case checks no log line. Pairs such as 200/201 ms show that a gap
    // inside a frame has its own 200 ms limit, reported as "(200)", even under a 5000 ms time-out.
    struct Case {
        const char* name;
        std::vector<Step> script;
        std::uint32_t timeoutMs;
        RxResult expected;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"answer", {{0, GoodAnswer}}, 3000, RECEIVE_OK, ""},
        {"garbage before the answer", {{0, Garbage}, {40, GoodAnswer}}, 3000, RECEIVE_OK, ""},
        {"silent device", {}, 3000, RECEIVE_TIME_OUT, "main: leggikrix: RxControlla: RECEIVE_TIME_OUT (3000)"},
        {"garbage does not restart the time-out", garbageEvery500, 3000, RECEIVE_TIME_OUT,
         "main: leggikrix: RxControlla: RECEIVE_TIME_OUT (3000)"},
        {"frame starting just inside the time-out", {{2990, GoodAnswer}}, 3000, RECEIVE_OK, ""},
        {"gap of 200 ms", {{0, Head(GoodAnswer, 7)}, {200, Tail(GoodAnswer, 7)}}, 3000, RECEIVE_OK, ""},
        {"gap of 201 ms", {{0, Head(GoodAnswer, 7)}, {201, Tail(GoodAnswer, 7)}}, 3000, RECEIVE_TIME_OUT,
         "main: leggikrix: RxControlla: RECEIVE_TIME_OUT (200)"},
        {"gap of 201 ms under a long time-out", {{0, Head(GoodAnswer, 3)}, {201, Tail(GoodAnswer, 3)}}, 5000,
         RECEIVE_TIME_OUT, "main: leggikrix: RxControlla: RECEIVE_TIME_OUT (200)"},
        {"length 1025", {{0, WithLength(1025, 40)}}, 3000, RECEIVE_ERR, "main: leggikrix: RxControlla: RECEIVE_ERR"},
        {"length 1024 with a sum above 65535", {{0, longest}}, 3000, RECEIVE_OK, ""},
        {"length 0", {{0, WithLength(0, 10)}}, 3000, RECEIVE_ERR, "main: leggikrix: RxControlla: RECEIVE_ERR"},
        {"length 5", {{0, WithLength(5, 10)}}, 3000, RECEIVE_ERR, "main: leggikrix: RxControlla: RECEIVE_ERR"},
        {"length 8", {{0, WithLength(8, 10)}}, 3000, RECEIVE_ERR, "main: leggikrix: RxControlla: RECEIVE_ERR"},
        {"wrong header", {{0, wrongHeader}}, 3000, RECEIVE_ERR, "main: leggikrix: RxControlla: RECEIVE_ERR, Wrong Pack"},
        {"wrong sum", {{0, wrongSum}}, 3000, RECEIVE_ERR, "main: leggikrix: RxControlla: WRONG CHECKSUM"},
        {"bus frames before the answer", {{0, Tester}, {3, Tester}, {3, GoodAnswer}}, 3000, RECEIVE_OK,
         "main: leggikrix: RxControlla: transparent frame of 20 bytes dropped"},
        {"bus frames do not restart the time-out", testerEvery500, 3000, RECEIVE_TIME_OUT,
         "main: leggikrix: RxControlla: RECEIVE_TIME_OUT (3000)"},
        {"a bus frame cut short, then the answer", {{0, Head(Tester, 9)}, {400, GoodAnswer}}, 3000, RECEIVE_OK,
         "main: leggikrix: RxControlla: transparent frame cut after 9 bytes, dropped"},
        {"a bus frame cut short at the end of the time-out", {{2900, Head(Tester, 9)}, {400, GoodAnswer}}, 3000,
         RECEIVE_TIME_OUT, "main: leggikrix: RxControlla: RECEIVE_TIME_OUT (200)"},
        {"a transparent head with an impossible length", {{0, overLongTransparent}, {10, GoodAnswer}}, 3000,
         RECEIVE_ERR, "main: leggikrix: RxControlla: RECEIVE_ERR"},
        {"the shortest transparent frame, without a status byte, before the answer",
         {{0, KrixEmu::TransparentFrame(KrixEmu::CodeBusFrame + KrixEmu::CodeAnswerOffset, {})}, {3, GoodAnswer}}, 3000,
         RECEIVE_OK, "main: leggikrix: RxControlla: transparent frame of 6 bytes dropped"},
    };
    // The expected-frame choice below relies on longest being exactly 1024 bytes.
    ASSERT_EQ(longest.size(), 1024u);
    for (const Case& c : cases) {
        // Each case has its own capture, so a line logged by one case cannot satisfy another.
        LogCapture log;
        Fixture f(c.script);
        EXPECT_EQ(f.protocol.RxControlla(c.timeoutMs), c.expected) << c.name;
        if (!c.log.empty()) {
            EXPECT_TRUE(log.Contains(c.log)) << c.name << ": no line \"" << c.log << "\"";
        }
        if (c.expected == RECEIVE_OK) {
            // Every other successful case ends with GoodAnswer or a tail of it, none of them 1024
            // bytes long. So the size of the last step is enough to pick the expected frame.
            // lastReceived holds only the accepted frame, never the bytes dropped before it.
            const Bytes& frame = c.script.back().bytes.size() == longest.size() ? longest : GoodAnswer;
            EXPECT_EQ(f.protocol.lastReceived(), frame) << c.name;
        }
    }
}

// strayFrames keeps counting across reads: one frame is dropped before the first answer, two more
// before the second, 3 in all. Nothing is left in the link at the end.
TEST(DeviceFrameRead, BusFramesBetweenAnswersAreCountedAndNeverTakenForOne) {
    Fixture f({{0, Tester}, {5, GoodAnswer}, {5, Tester}, {5, Tester}, {5, GoodAnswer}});
    EXPECT_EQ(f.protocol.strayFrames(), 0u);
    EXPECT_EQ(f.protocol.RxControlla(3000), RECEIVE_OK);
    EXPECT_EQ(f.protocol.strayFrames(), 1u);
    EXPECT_EQ(f.protocol.RxControlla(3000), RECEIVE_OK);
    EXPECT_EQ(f.protocol.lastReceived(), GoodAnswer);
    EXPECT_EQ(f.protocol.strayFrames(), 3u);
    EXPECT_EQ(f.link.Pending(), 0u);
}

TEST(DeviceFrameRead, SilentDeviceTimesOutAfterItsTimeOut) {
    Fixture f;
    const std::uint64_t start = f.clock.NowMs();
    EXPECT_EQ(f.protocol.RxControlla(3000), RECEIVE_TIME_OUT);
    const std::uint64_t waited = f.clock.NowMs() - start; // virtual milliseconds
    // The read gives up only after the time-out has passed. It overshoots by at most one wait of
    // the scripted link plus one pause without bytes.
    EXPECT_GT(waited, 3000u);
    EXPECT_LE(waited, 3000u + ScriptedLink::ReadWaitMs + NoBytePauseMs);
}

// Only the head of the over-long frame is taken. Its 30 zero bytes stay in the port, and the next
// read skips them, as they hold no frame start, to reach the answer.
TEST(DeviceFrameRead, OverLongFrameLeavesItsRestToBeDroppedByTheNextRead) {
    Fixture f({{0, WithLength(1025, 30)}, {10, GoodAnswer}});
    EXPECT_EQ(f.protocol.RxControlla(3000), RECEIVE_ERR);
    EXPECT_GT(f.link.Pending(), GoodAnswer.size()); // the rest is still in the port
    EXPECT_EQ(f.protocol.RxControlla(3000), RECEIVE_OK);
    EXPECT_EQ(f.protocol.lastReceived(), GoodAnswer);
}

TEST(DeviceFrameRead, StopRequestEndsTheRead) {
    Fixture f;
    // With a stop asked for before the read, it ends in under 100 virtual ms with a time-out
    // instead of waiting the full 3000.
    f.deviceClock.requestStop();
    const std::uint64_t start = f.clock.NowMs();
    EXPECT_EQ(f.protocol.RxControlla(3000), RECEIVE_TIME_OUT);
    EXPECT_LT(f.clock.NowMs() - start, 100u);
}

// Each frame must first be read successfully; checkAnswer then judges the stored frame against the
// row. The length field counts the whole frame, sum included. The probe frame has eight bytes
// before sealing and length 0x0A, and the byte-3 case has 13 bytes and length 0x0F.
TEST(DeviceFrameRead, CheckAnswerCases) {
    const Bytes items = {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x02};
    struct Case {
        const char* name;
        int row;
        Bytes frame;
        RxResult expected;
    };
    const std::vector<Case> cases = {
        {"row answer", RequestRow::PX, GoodAnswer, RECEIVE_OK},
        {"list of another length than the table's", RequestRow::P0, Answer(Concat({0x62, 'P', '0'}, items)), RECEIVE_OK},
        {"not available", RequestRow::P0, Answer({0x62, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00}), RECEIVE_NOT_AVAILABLE},
        {"0x7F with another length", RequestRow::P0, Answer({0x62, 0x7F, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}), RECEIVE_ERR},
        {"probe answer", RequestRow::Probe, Sealed({0x5B, 0x01, 0x20, 0x00, 0x00, 0x0A, 0x7F, 0x01}), RECEIVE_OK},
        {"probe answer changed", RequestRow::Probe, Sealed({0x5B, 0x01, 0x20, 0x00, 0x00, 0x0A, 0x7F, 0x02}),
         RECEIVE_ERR},
        {"short answer", RequestRow::AQ, Answer({0x62, 'A', 'Q'}), RECEIVE_OK},
        {"wrong last command byte", RequestRow::AQ, Answer({0x62, 'A', 'R'}), RECEIVE_ERR},
        {"wrong first command byte", RequestRow::AQ, Answer({0x62, 'B', 'Q'}), RECEIVE_ERR},
        {"request service echoed", RequestRow::PX, Answer({0x22, 'P', 'X', 0, 0, 0, 0}), RECEIVE_ERR},
        {"byte 3 not zero", RequestRow::AX,
         Sealed({0x5B, 0x01, 0x20, 0x01, 0x00, 0x0F, 0x62, 'A', 'X', 0, 0, 0, 0}), RECEIVE_ERR},
    };
    for (const Case& c : cases) {
        Fixture f({{0, c.frame}});
        ASSERT_EQ(f.protocol.RxControlla(3000), RECEIVE_OK) << c.name;
        EXPECT_EQ(f.protocol.checkAnswer(c.row), c.expected) << c.name;
    }
}

// Exactly one request is written in every case, failures included: the transaction does not retry.
// It returns the first failure, whether silence, a bad sum or a wrong row.
TEST(DeviceFrameRead, TransactionGivesTheFirstFailure) {
    Bytes wrongSum = GoodAnswer;
    wrongSum.back() ^= 0x01;
    struct Case {
        const char* name;
        std::vector<Step> script;
        RxResult expected;
    };
    const std::vector<Case> cases = {
        {"answered", {{30, GoodAnswer}}, RECEIVE_OK},
        {"silent", {}, RECEIVE_TIME_OUT},
        {"not available", {{30, Answer({0x62, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00})}}, RECEIVE_NOT_AVAILABLE},
        {"wrong sum", {{30, wrongSum}}, RECEIVE_ERR},
        {"answer to another row", {{30, Answer({0x62, 'S', 'X', 0, 0, 0, 0})}}, RECEIVE_ERR},
    };
    for (const Case& c : cases) {
        Fixture f(c.script);
        EXPECT_EQ(f.protocol.transaction(RequestRow::PX, 1000), c.expected) << c.name;
        ASSERT_EQ(f.link.writes.size(), 1u) << c.name;
    }
}

// For each code, its own answer is accepted, while the answer for another code (2 for code 1, 1
// otherwise) is refused. Silence gives RECEIVE_ERR here, not a time-out. The request written must
// match the code's table entry byte for byte.
TEST(DeviceFrameRead, DeviceControlAcceptsOnlyItsOwnAnswer) {
    for (int code : {1, 2, 3, 7}) {
        const DeviceControlFrames& frames = DeviceControlFor(code);
        const Bytes own(frames.answer, frames.answer + DeviceControlSize);
        const DeviceControlFrames& other = DeviceControlFor(code == 1 ? 2 : 1);
        const Bytes foreign(other.answer, other.answer + DeviceControlSize);
        {
            Fixture f({{20, own}});
            EXPECT_EQ(f.protocol.DeviceControl(code, 5000), RECEIVE_OK) << code;
            ASSERT_EQ(f.link.writes.size(), 1u);
            EXPECT_EQ(f.link.writes[0], Bytes(frames.request, frames.request + DeviceControlSize)) << code;
        }
        {
            Fixture f({{20, foreign}});
            EXPECT_EQ(f.protocol.DeviceControl(code, 5000), RECEIVE_ERR) << code;
        }
        {
            Fixture f;
            EXPECT_EQ(f.protocol.DeviceControl(code, 5000), RECEIVE_ERR) << code << " silent";
        }
    }
}

// Each sender writes its fixed request and judges the answer's status bytes. The mux read needs 6
// in its last byte, with 5 refused. The device baud needs 0x00, with 0x01 refused. The device
// record needs 68 bytes after 94 'R' 00, with 67 refused.
TEST(DeviceFrameRead, FixedCommandAnswers) {
    const std::uint8_t mux[5] = {0x20, 0x00, 0x10, 0x00, 0x00};
    struct Case {
        const char* name;
        std::function<RxResult(DeviceProtocol&)> send;
        Bytes answer;
        RxResult expected;
    };
    const std::vector<Case> cases = {
        {"mux write", [&](DeviceProtocol& p) { return p.sendMuxWrite(mux); }, Answer({0x74, 'M', 'W'}), RECEIVE_OK},
        {"mux read ready", [](DeviceProtocol& p) { return p.sendMuxRead(); }, Answer({0x74, 'M', 'R', 0, 0, 0, 6}),
         RECEIVE_OK},
        {"mux read not ready", [](DeviceProtocol& p) { return p.sendMuxRead(); },
         Answer({0x74, 'M', 'R', 0, 0, 0, 5}), RECEIVE_ERR},
        {"device baud", [](DeviceProtocol& p) { return p.sendDeviceBaud(115200); }, Answer({0xEA, 'B', 0x00}),
         RECEIVE_OK},
        {"device baud refused", [](DeviceProtocol& p) { return p.sendDeviceBaud(115200); },
         Answer({0xEA, 'B', 0x01}), RECEIVE_ERR},
        {"program start", [](DeviceProtocol& p) { return p.sendProgramStart(); }, Answer({0x74, 'G', 'D'}), RECEIVE_OK},
        {"device record", [](DeviceProtocol& p) { return p.sendDeviceRecord(); },
         Answer(Concat({0x94, 'R', 0x00}, Bytes(68, 0x33))), RECEIVE_OK},
        {"device record one byte short", [](DeviceProtocol& p) { return p.sendDeviceRecord(); },
         Answer(Concat({0x94, 'R', 0x00}, Bytes(67, 0x33))), RECEIVE_ERR},
        {"letter", [](DeviceProtocol& p) { return p.sendLetter('A'); }, Answer({0x62, 0x3F, 'v', 0, 0, 0, 'A'}),
         RECEIVE_OK},
        {"link state", [](DeviceProtocol& p) { return p.sendLinkStateQuery(); },
         Answer({0x62, 0x3F, 0x00, 0x00, 0x01, 0x00, 0x00}), RECEIVE_OK},
        {"device value", [](DeviceProtocol& p) { return p.sendDeviceValue(); },
         Answer({0x62, 0x3F, 0x20, 1, 2, 3, 4}), RECEIVE_OK},
        {"program block", [](DeviceProtocol& p) {
             const std::uint8_t data[4] = {1, 2, 3, 4};
             return p.sendProgramBlock(0xC80000, data, 4);
         },
         Answer({0xEA, 'W', 0x01, 0x01}), RECEIVE_OK},
    };
    // A fresh Fixture per case, so no answer or write from one case reaches the next.
    for (const Case& c : cases) {
        Fixture f({{20, c.answer}});
        EXPECT_EQ(c.send(f.protocol), c.expected) << c.name;
    }
}
