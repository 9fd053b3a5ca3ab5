/*
 * Holds the expected behaviour of each ISO 15765-2 style unit and builds the frames the transmit
 * tests send or compare. AllIsoUnits keeps one static row per unit, and Unit finds a row by name.
 * The frame builders read the row's Extended flag to put an address byte first, which shrinks each
 * frame's payload by one. They read LengthByteIsCount to choose between a length byte of 8 and the
 * data count. Sequence numbers in every builder start at 1 and keep only the low nibble.
 */
#include "IsoTpUnits.h"

#include <algorithm>
#include <stdexcept>

#include "CAN_Mercedes.h"
#include "CAN_Opel.h"
#include "CAN_PSA.h"
#include "CAN_Standard.h"
#include "CAN_Thesis.h"
#include "CAN_UD1.h"
#include "CAN_UD2.h"

namespace isotp_test {

const std::vector<IsoUnit>& AllIsoUnits() {
    // name, Rx, Tx, extended, drops 0x30, FC after each, FC block size, Rx pause, Rx time-out,
    // spacing, FC poll, Tx time-out, honours block size, length byte = count, identified answer,
    // protocol.ini Tx_Composer_Function
    static const std::vector<IsoUnit> units{
        {"CAN_Standard", RxData_CAN_1, TxData_CAN_1, false, true, true, kBlockSizeEach, 30, 3000, 50, 20, 4000, true, false, false, 1},
        {"CAN_PSA", RxData_CAN_2, TxData_CAN_2, false, false, false, kBlockSizeAll, 0, 5000, 5, 2, 2000, true, true, false, 2},
        {"CAN_Opel", RxData_CAN_4, TxData_CAN_3, false, false, true, kBlockSizeEach, 30, 2000, 50, 100, 2000, true, false, false, 3},
        {"CAN_Thesis", RxData_CAN_10, TxData_CAN_10, true, false, false, kBlockSizeAll, 1, 2000, 50, 20, 2000, false, false, false, 10},
        {"CAN_Mercedes", RxData_CAN_11, TxData_CAN_11, false, true, true, kBlockSizeEach, 30, 3000, 50, 20, 4000, true, false, true, 11},
        {"CAN_UD1", RxData_CAN_12, TxData_CAN_12, false, true, true, kBlockSizeEach, 30, 3000, 50, 20, 4000, true, false, true, 12},
        {"CAN_UD2", RxData_CAN_13, TxData_CAN_13, false, true, true, kBlockSizeEach, 30, 3000, 50, 20, 4000, true, false, true, 13},
    };
    return units;
}

const IsoUnit& Unit(const std::string& name) {
    for (const IsoUnit& u : AllIsoUnits())
        if (name == u.Name) return u;
    // An unknown name throws, so a misspelt unit fails the test instead of testing another unit.
    throw std::invalid_argument(name);
}

namespace {
Bytes Padded(Bytes b) {
    // Fills with kPad up to eight data bytes and never shortens a longer frame.
    b.resize(std::max<std::size_t>(b.size(), 8), kPad);
    return b;
}
} // namespace

// The first frame carries a 12-bit length, its high nibble ORed into 0x10 and its low byte next.
// Then six message bytes follow, or five behind the address. Consecutive frames carry seven, or
// six. A 20-byte normal request gives a first frame with bytes 0..5, then 0x21 with 6..12 and 0x22
// with 13..19.
std::vector<Bytes> RequestFrames(const IsoUnit& u, const Bytes& message) {
    const int total = static_cast<int>(message.size());
    const Bytes address = u.Extended ? Bytes{kTesterAddress} : Bytes{};
    const std::size_t first = u.Extended ? 5 : 6;
    const std::size_t each = u.Extended ? 6 : 7;
    std::vector<Bytes> frames;
    frames.push_back(Padded(Cat({address,
                                 {static_cast<std::uint8_t>(kFirstFrame | (total >> 8)),
                                  static_cast<std::uint8_t>(total & 0xFF)},
                                 Slice(message, 0, first)})));
    int sequence = 0;
    for (std::size_t at = first; at < message.size(); at += each) {
        ++sequence;
        frames.push_back(Padded(Cat(
            {address, {static_cast<std::uint8_t>(kConsecutive | (sequence & 0x0F))}, Slice(message, at, each)})));
    }
    return frames;
}

Bytes UnitFlowControl(const IsoUnit& u) {
    // Unlike the tester's frames, this one is filled with zeros, not kPad, and always carries a
    // length byte of 8.
    Bytes data = u.Extended ? Bytes{kUnitAddress, kFlowContinue, u.FlowControlBlockSize}
                            : Bytes{kFlowContinue, u.FlowControlBlockSize};
    data.resize(8, 0x00);
    return CanFrame(kIdEcu, kDlc8, data);
}

Bytes TesterFlowControl(const IsoUnit& u, std::uint8_t status, std::uint8_t blockSize) {
    // Status, block size, then a zero separation time, padded to eight bytes. Extended units get
    // the tester address in front.
    Bytes data{status, blockSize, 0x00};
    if (u.Extended) data.insert(data.begin(), kTesterAddress);
    return Padded(data);
}

// The wire already starts with its length byte. An answer of up to 8 wire bytes (7 behind the
// address) is one single frame. Otherwise the first frame is 0x10 followed by the first seven wire
// bytes (six extended), so the wire's length byte becomes the announced length, and the first
// frame always has a length byte of 8. A 29-byte message gives 30 wire bytes: 7 in the first
// frame, then consecutive frames of 7, 7, 7 and 2.
std::vector<Bytes> AnswerFrames(const IsoUnit& u, const Bytes& wire) {
    const Bytes address = u.Extended ? Bytes{kUnitAddress} : Bytes{};
    auto frame = [&](const Bytes& data, bool countIsLength) {
        return CanFrame(kIdEcu, countIsLength ? static_cast<std::uint8_t>(data.size()) : kDlc8, data);
    };
    const std::size_t single = u.Extended ? 7 : 8;
    if (wire.size() <= single) return {frame(Cat({address, wire}), u.LengthByteIsCount)};
    const std::size_t first = u.Extended ? 6 : 7;
    const std::size_t each = u.Extended ? 6 : 7;
    std::vector<Bytes> frames{frame(Cat({address, {kFirstFrame}, Slice(wire, 0, first)}), false)};
    int sequence = 0;
    for (std::size_t at = first; at < wire.size(); at += each) {
        ++sequence;
        frames.push_back(frame(
            Cat({address, {static_cast<std::uint8_t>(kConsecutive | (sequence & 0x0F))}, Slice(wire, at, each)}),
            u.LengthByteIsCount));
    }
    return frames;
}

Bytes Wire(const Bytes& message) {
    // The size is cast to one byte, so only messages of up to 255 bytes keep their length.
    return Cat({{static_cast<std::uint8_t>(message.size())}, message});
}

Bytes AnswerBytes(const IsoUnit& u, const Bytes& message) {
    // For identified-answer units, the length byte counts the four identifier bytes plus the
    // message, and kIdEcu is written high byte first. A 20-byte message gives a length byte of 24.
    if (!u.IdentifiedAnswer) return Wire(message);
    const Bytes id{static_cast<std::uint8_t>(kIdEcu >> 24), static_cast<std::uint8_t>(kIdEcu >> 16),
                   static_cast<std::uint8_t>(kIdEcu >> 8), static_cast<std::uint8_t>(kIdEcu)};
    return Cat({{static_cast<std::uint8_t>(id.size() + message.size())}, id, message});
}

} // namespace isotp_test
