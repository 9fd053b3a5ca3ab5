/*
 * Receives and sends CAN_Volvo messages as unacknowledged trains of frames. A Receiver runs a
 * small state machine over frames from the bound port. It appends message bytes behind a
 * placeholder marker byte, then writes the marked message as wire text once a last frame arrives
 * or the gap between frames reaches two seconds. Transmit splits an answer's wire bytes into
 * first, middle and last frames in one pass. Both public entries run inside the Guard wrappers,
 * which turn thrown failures into the unit's error reporting.
 */
#include "CAN_Volvo.h"

#include <algorithm>
#include <array>

#include "BusLink.h"
#include "UnitFailure.h"
#include "WireText.h"

namespace {

constexpr std::uint8_t SingleBase = 0xC8;  // + message bytes
constexpr std::uint8_t SingleMin = 0xC9;
constexpr std::uint8_t SingleMax = 0xCF;
constexpr std::uint8_t FirstMarker = 0x8F;
constexpr std::uint8_t MiddleBase = 0x08;  // + (k mod 8)
constexpr std::uint8_t MiddleCounterMask = 0x07;
constexpr std::uint8_t LastBase = 0x48;    // + remaining bytes
// Byte 0 of each frame is its head byte, so at most seven message bytes follow it in an eight-byte
// frame.
constexpr int FrameMessageBytes = 7;
constexpr int FrameBytes = 8;
constexpr std::uint8_t LengthByte = 8;

constexpr std::uint32_t RxIdlePauseMs = 0; // only yields
constexpr std::uint32_t RxTimeoutMs = 2000;

constexpr TxFailureTexts TxTexts{"TxData_CAN_9 function error Invalid Operation!",
                                 "TxData_CAN_9 function error "};

class Receiver {
public:
    explicit Receiver(BusPort port) : port_(port), clock_(port.Time()) {}

    // Returns 1 with length and buffer filled when a message is delivered. Returns 0 when nothing
    // is waiting, when the first frame read is neither a single nor a first frame, or when the
    // port's pause fails mid-message, in which case the partial message is dropped.
    int Run(std::int32_t* length, char* buffer) {
        State state = State::Poll;
        for (;;) {
            switch (state) {
            case State::Poll: state = Poll(); break;
            case State::Single: state = Single(); break;
            case State::First: state = First(); break;
            case State::AwaitFollowing: state = AwaitFollowing(); break;
            case State::Deliver: Deliver(length, buffer); return 1;
            case State::Nothing: return 0;
            }
        }
    }

private:
    enum class State { Poll, Single, First, AwaitFollowing, Deliver, Nothing };

    State Poll() {
        if (!port_.Receive(frame_)) return State::Nothing;
        const std::uint8_t b0 = frame_.Bytes[0];
        // Only 0x8F opens a segmented message; a stray middle or last frame at this point is
        // consumed and yields 0.
        if (b0 == FirstMarker) return State::First;
        // 0xC8 itself, which would mean zero bytes, is rejected, so a single frame carries 1 to 7
        // bytes.
        if (b0 >= SingleMin && b0 <= SingleMax) return State::Single;
        return State::Nothing;
    }

    State Single() {
        Take(frame_.Bytes[0] - SingleBase);
        return State::Deliver;
    }

    State First() {
        Take(FrameMessageBytes);
        stamp_ = clock_.NowMs();
        return State::AwaitFollowing;
    }

    // The message received so far is delivered after the last frame or after the time-out.
    State AwaitFollowing() {
        if (port_.Receive(frame_)) {
            const std::uint8_t b0 = frame_.Bytes[0];
            // Middle heads 0x08 to 0x0F lie below 0x48, so any head from 0x48 up ends the message;
            // for example, a last head of 0x4B takes 3 bytes.
            const bool last = b0 >= LastBase;
            Take(last ? b0 - LastBase : FrameMessageBytes);
            stamp_ = clock_.NowMs();
            return last ? State::Deliver : State::AwaitFollowing;
        }
        // An empty poll pauses (0 ms only yields) and then rechecks the gap since the last frame;
        // a failed pause abandons the partial message.
        if (!port_.Pause(RxIdlePauseMs)) return State::Nothing;
        return clock_.NowMs() - stamp_ >= RxTimeoutMs ? State::Deliver : State::AwaitFollowing;
    }

    // Up to count message bytes from byte 1 of the frame, no more than it holds; bytes beyond
    // BusMaxMessageBytes are dropped.
    void Take(int count) {
        // Example: a single frame C9 with frame count 8 gives min(1, 7, 7) = 1 byte, while a short
        // frame of count 3 caps any request at 2.
        const int n = std::min({count, FrameMessageBytes, frame_.Count - 1});
        const int kept = std::min(n, BusMaxMessageBytes - total_);
        if (kept <= 0) return;
        message_.Append(frame_.Bytes.data() + 1, kept);
        total_ += kept;
    }

    void Deliver(std::int32_t* length, char* buffer) {
        // Example: one received byte gives marker 0xC9, while 17 bytes from a 7+7+3 train give
        // 0x8F; length counts message bytes only, without the marker.
        message_.Set(0, total_ + 1 <= FrameBytes ? static_cast<std::uint8_t>(SingleBase + total_)
                                                 : FirstMarker);
        *length = total_;
        WriteWireText(buffer, message_.Data(), 1 + total_, total_);
    }

    BusPort port_;
    Clock& clock_;
    BusPort::Delivery frame_;
    MessageAssembly message_ = StartedAssembly();
    int total_ = 0;
    std::uint64_t stamp_ = 0;

    // Reserving byte 0 up front lets Take append message bytes from index 1 and lets Deliver
    // overwrite only the marker.
    static MessageAssembly StartedAssembly() {
        MessageAssembly m;
        const std::uint8_t marker = 0;
        m.Append(&marker, 1); // the marker, set on delivery
        return m;
    }
};

TxResult Transmit(BusPort port, std::int32_t n, const std::uint8_t* b) {
    // The wire bytes are the head byte followed by the message; anything longer than one byte plus
    // BusMaxMessageBytes is refused as Unframable.
    if (n > CanVolvoWireCapacity()) return TxResult::Unframable;
    // Up to eight wire bytes go out unchanged as one frame, with the answer's first byte standing
    // as its head.
    if (n <= FrameBytes) {
        port.SendCan(port.EcuId(), LengthByte, b, n);
        return TxResult::Sent;
    }
    std::array<std::uint8_t, FrameBytes> data{};
    data[0] = FirstMarker;
    // The first frame drops the answer's own byte 0 and carries wire bytes 1 to 7 behind 0x8F.
    std::copy(b + 1, b + 1 + FrameMessageBytes, data.begin() + 1);
    port.SendCan(port.EcuId(), LengthByte, data.data(), FrameBytes);
    int rest = n - FrameBytes;
    int k = 1;
    // rest counts message bytes not yet sent, and middle frames go out while at least eight
    // remain, so the last frame carries 1 to 7. Example for n = 20: rest 12 sends one middle frame
    // 0x09 with bytes 8 to 14, leaving rest 5 for a last frame 0x4D with bytes 15 to 19.
    for (; rest >= FrameBytes; ++k, rest -= FrameMessageBytes) {
        // Because k starts at 1, the counter runs 0x09 to 0x0F and then wraps to 0x08.
        data[0] = static_cast<std::uint8_t>(MiddleBase + (k & MiddleCounterMask));
        const std::uint8_t* from = b + FrameMessageBytes * k + 1;
        std::copy(from, from + FrameMessageBytes, data.begin() + 1);
        port.SendCan(port.EcuId(), LengthByte, data.data(), FrameBytes);
    }
    data[0] = static_cast<std::uint8_t>(LastBase + rest);
    const std::uint8_t* from = b + FrameMessageBytes * k + 1;
    std::copy(from, from + rest, data.begin() + 1);
    // The frame's data count is rest + 1, while the length byte passed stays 8.
    port.SendCan(port.EcuId(), LengthByte, data.data(), rest + 1);
    return TxResult::Sent;
}

} // namespace

int CanVolvoWireCapacity() noexcept { return 1 + BusMaxMessageBytes; }

int RxData_CAN_9(std::int32_t* length, char* buffer, std::uint8_t*) {
    // Output is cleared before the receiver runs, so a 0 result or a thrown failure leaves length
    // 0 and empty text; rxStatus is not used.
    return GuardRx("RxData_CAN_9 function error:\n", [&] {
        if (!length || !buffer) throw InvalidOperation("No receive buffer");
        *length = 0;
        buffer[0] = '\0';
        return Receiver(BusPort::Bound()).Run(length, buffer);
    });
}

TxResult TxData_CAN_9(std::int32_t byteCount, const std::uint8_t* bytes, TTxInfo*) {
    return GuardTx(TxTexts, [&] {
        // A zero-length answer with a null pointer passes this check and goes out as an empty
        // single frame.
        if (byteCount < 0 || (byteCount > 0 && !bytes)) throw InvalidOperation("No answer bytes");
        return Transmit(BusPort::Bound(), byteCount, bytes);
    });
}
