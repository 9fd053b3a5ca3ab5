// Sending one answer: a single frame, or a first frame, the tester's flow control and the
// consecutive frames. Everything lives in this one call.
#include <algorithm>
#include <array>
#include <string>

#include "BusLink.h"
#include "IsoTpUnit.h"

namespace isotp {
namespace {

// Sends one answer as a state machine. Construction picks the CAN identifier and the bytes to
// send; Run then walks through single or first frame, the wait for flow control, consecutive
// frames and separation until it reaches Sent or NotSent. Time-outs are measured from stamp_,
// which every sent frame and every accepted flow control resets.
class Transmitter {
public:
    Transmitter(const Params& p, BusPort port, std::int32_t n, const std::uint8_t* b)
        : p_(p), port_(port), clock_(port.Time()) {
        extended_ = p.Address == Addressing::Extended;
        // An identified answer needs its length byte and four identifier bytes. The identifier is
        // read big-endian from bytes 1 to 4 (for example, 00 00 07 E8 gives 0x7E8), and only the
        // bytes from index 5 on are sent.
        if (p.Answer == AnswerLayout::IdentifiedMessage) {
            if (n < AnswerMessageOffset)
                throw Exception("The answer holds no CAN identifier: " + std::to_string(n) +
                                " bytes");
            const std::uint8_t* id = b + AnswerIdentifierOffset;
            id_ = (std::uint32_t(id[0]) << 24) | (std::uint32_t(id[1]) << 16) |
                  (std::uint32_t(id[2]) << 8) | id[3];
            source_ = b + AnswerMessageOffset;
            sourceCount_ = n - AnswerMessageOffset;
        } else {
            // A wire answer goes whole to the port's ECU identifier, its own length byte included;
            // that byte then serves as the single frame's PCI or as the first frame's length.
            id_ = port.EcuId();
            source_ = b;
            sourceCount_ = n;
        }
    }

    TxResult Run() {
        State state = FitsOneFrame() ? State::SingleFrame : State::FirstFrame;
        for (;;) {
            switch (state) {
            case State::SingleFrame: state = SingleFrame(); break;
            case State::FirstFrame: state = FirstFrame(); break;
            case State::AwaitFlowControl: state = AwaitFlowControl(); break;
            case State::Consecutive: state = Consecutive(); break;
            case State::Separation: state = Separation(); break;
            case State::Sent: return TxResult::Sent;
            case State::NotSent: return TxResult::NotSent;
            }
        }
    }

private:
    enum class State { SingleFrame, FirstFrame, AwaitFlowControl, Consecutive, Separation, Sent, NotSent };

    // An identified message needs an added PCI count byte, which leaves seven data bytes. A wire
    // answer brings its own length byte as the PCI, so it fits at up to eight bytes, or seven
    // behind the extended address.
    bool FitsOneFrame() const {
        if (p_.Answer == AnswerLayout::IdentifiedMessage) return sourceCount_ <= CanDataBytes - 1;
        return sourceCount_ <= CanDataBytes - (extended_ ? 1 : 0);
    }

    State SingleFrame() {
        Frame f;
        if (extended_) f.Put(ExtendedAddress);
        if (p_.Answer == AnswerLayout::IdentifiedMessage)
            f.Put(static_cast<std::uint8_t>(sourceCount_));
        f.Put(source_, sourceCount_);
        Send(f, p_.SingleFrameLength);
        return State::Sent;
    }

    State FirstFrame() {
        Frame f;
        if (extended_) f.Put(ExtendedAddress);
        if (p_.Answer == AnswerLayout::IdentifiedMessage) {
            // The 12-bit length is split across the PCI's low nibble and the next byte: 300 bytes
            // (0x12C) give 11 2C.
            f.Put(static_cast<std::uint8_t>(PciFirstFrame | (sourceCount_ >> 8)));
            f.Put(static_cast<std::uint8_t>(sourceCount_ & 0xFF));
        } else {
            // This form can announce only an 8-bit length, which is why TxWireCapacity caps wire
            // answers at 256 bytes.
            f.Put(PciFirstFrame); // the answer's own length byte follows
        }
        // chunk fills the rest of the frame: 7 bytes for a normal wire answer, 6 when extended or
        // identified.
        const int chunk = CanDataBytes - f.Count;
        f.Put(source_, chunk);
        next_ = chunk;
        Send(f, LengthByte::Fixed8);
        return State::AwaitFlowControl;
    }

    State AwaitFlowControl() {
        if (port_.Receive(frame_)) {
            const int pci = extended_ ? 1 : 0;
            // Any frame other than a continue-to-send flow control ends the answer unsent.
            if (frame_.Count <= pci || frame_.Bytes[pci] != PciFlowControl) return State::NotSent;
            // With a block size of 1, the unit returns here after every consecutive frame; any
            // other size sends all remaining frames spaced by ConsecutiveSpacingMs.
            waitEach_ = p_.HonourBlockSize && frame_.Bytes[pci + 1] == BlockSizeEachFrame;
            stamp_ = clock_.NowMs();
            return State::Consecutive;
        }
        // An empty poll waits up to FlowControlPollMs. A false result ends the transfer; otherwise
        // the TxTimeoutMs gap since the last frame sent is checked.
        if (!port_.AwaitFrame(p_.FlowControlPollMs)) return State::NotSent; // over when the tester answers
        return TimedOut() ? State::NotSent : State::AwaitFlowControl;
    }

    State Consecutive() {
        // The counter is pre-incremented, so the first consecutive frame is 0x21 and the index
        // wraps from 0x2F to 0x20.
        ++sequence_;
        Frame f;
        if (extended_) f.Put(ExtendedAddress);
        f.Put(static_cast<std::uint8_t>(PciConsecutiveFrame | (sequence_ & SequenceMask)));
        // Example: a 20-byte wire answer sends 7 bytes in the first frame, then 0x21 with bytes 7
        // to 13, then 0x22 with the last 6.
        const int chunk = std::min(CanDataBytes - f.Count, sourceCount_ - next_);
        f.Put(source_ + next_, chunk);
        next_ += chunk;
        Send(f, p_.ConsecutiveLength);
        // After the final frame the answer is Sent at once; no separation or flow control follows
        // it.
        if (next_ >= sourceCount_) return State::Sent;
        return waitEach_ ? State::AwaitFlowControl : State::Separation;
    }

    State Separation() {
        // The whole spacing is paused before each consecutive frame except the first, which
        // follows the flow control directly; a failed pause ends the answer unsent.
        if (!port_.Pause(p_.ConsecutiveSpacingMs)) return State::NotSent;
        return TimedOut() ? State::NotSent : State::Consecutive;
    }

    struct Frame {
        std::array<std::uint8_t, CanDataBytes> Data{};
        int Count = 0;
        void Put(std::uint8_t b) { Data[Count++] = b; }
        void Put(const std::uint8_t* b, int n) {
            for (int i = 0; i < n; ++i) Data[Count++] = b[i];
        }
    };

    void Send(const Frame& f, LengthByte rule) {
        const auto lengthByte =
            rule == LengthByte::Fixed8 ? CanLengthByte : static_cast<std::uint8_t>(f.Count);
        port_.SendCan(id_, lengthByte, f.Data.data(), f.Count);
        // Each sent frame restarts the TxTimeoutMs gap.
        stamp_ = clock_.NowMs();
    }

    bool TimedOut() const { return clock_.NowMs() - stamp_ >= p_.TxTimeoutMs; }

    const Params& p_;
    BusPort port_;
    Clock& clock_;
    bool extended_ = false;
    std::uint32_t id_ = 0;
    const std::uint8_t* source_ = nullptr;
    int sourceCount_ = 0;
    int next_ = 0; // first source byte not yet sent
    int sequence_ = 0;
    bool waitEach_ = false;
    BusPort::Delivery frame_;
    std::uint64_t stamp_ = 0;
};

TxResult Body(const Params& p, std::int32_t n, const std::uint8_t* b, TTxInfo* info) {
    if (n < 0 || (n > 0 && !b)) throw InvalidOperation("No answer bytes");
    // A first frame could not announce it: the tester would read another length and take the
    // rest of the frames for the answers to its next requests.
    if (n > TxWireCapacity(p)) return TxResult::Unframable;
    BusPort port = BusPort::Bound();
    // This branch is taken only when the unit enables it and the caller's info marks one of
    // several answers.
    if (p.MultiFlagSendsUnsegmented && info && info->MultiFlag != 0) {
        // One of several answers: sent at once without its length byte, unsegmented. The frame
        // went out, so it is reported as sent; a 0 would make the loop log it as not sent.
        port.SendCan(port.EcuId2(), CanLengthByte, n > 0 ? b + 1 : b, std::max(n - 1, 0));
        return TxResult::Sent;
    }
    return Transmitter(p, port, n, b).Run();
}

} // namespace

// For identified answers this gives 5 + 4095 = 4100 bytes; for wire answers, 1 + 255 = 256.
int TxWireCapacity(const Params& p) noexcept {
    if (p.Answer == AnswerLayout::IdentifiedMessage) return AnswerMessageOffset + FirstFrameLengthMax;
    return 1 + FirstFrameByteLengthMax;
}

// Receiving accepts the 12-bit first-frame length for every layout, plus the length byte, for 4096
// in all.
int RxWireCapacity(const Params&) noexcept { return 1 + FirstFrameLengthMax; }

TxResult Transmit(const Params& p, std::int32_t byteCount, const std::uint8_t* bytes, TTxInfo* info) {
    // Units with a raise prefix route failures through GuardRx with that prefix; other units use
    // their Tx failure texts.
    if (p.TxRaisePrefix) {
        return GuardRx(p.TxRaisePrefix, [&] { return Body(p, byteCount, bytes, info); });
    }
    return GuardTx(p.TxTexts, [&] { return Body(p, byteCount, bytes, info); });
}

} // namespace isotp
