/*
 * Builds the device's request frames in one transmit buffer, sends them over the byte link, reads
 * one answer frame into one receive buffer and checks it against the request and answer tables or
 * a fixed command's answer start. Each public call takes the mutex and then runs the Locked
 * helpers, so a request, its answer and the answer's check form one unit that no other thread can
 * interleave with on tx_ or rx_. The Locked helpers expect the mutex to be held already.
 * lastReceived and lastWritten copy what the last read and write left in the buffers.
 */
#include "DeviceProtocol.h"

#include <QtGlobal>

#include <cstring>

using namespace DeviceFrame;

namespace {
// Rows that carry no parameter when NoParam is given: sent as stored with their check word.
bool IsShortRow(int row) {
    // EV, ActivationStatus and AV are rows 4, 6 and 8, and P0 through SU are rows 14 to 20.
    return row == RequestRow::EV || row == RequestRow::ActivationStatus || row == RequestRow::AV ||
           (row >= RequestRow::P0 && row <= RequestRow::SU);
}
// A parameter row is 9 stored bytes, a 4-byte parameter and the check word.
constexpr std::size_t ParamRowLength = 15;
// An answer is sent by the device to the library, so it begins 5B 01 20.
constexpr std::uint8_t AnswerHead[3] = {Start, Library, Device};
// These are bytes 4-7 of a not-available answer: a length field of 15, then 0x62 and 0x7F.
constexpr std::uint8_t NotAvailableBytes4to7[4] = {0x00, 0x0F, 0x62, NotAvailable};
} // namespace

// Only references are kept, so the link and the clock must outlive this object.
DeviceProtocol::DeviceProtocol(ByteLink& link, const DeviceClock& clock) : link_(link), clock_(clock) {}

RxResult DeviceProtocol::writeRequest(int row, std::uint32_t param) {
    std::lock_guard lock(mutex_);
    return writeRequestLocked(row, param);
}

RxResult DeviceProtocol::RxControlla(std::uint32_t timeoutMs) {
    std::lock_guard lock(mutex_);
    return readLocked(timeoutMs);
}

RxResult DeviceProtocol::checkAnswer(int row) {
    std::lock_guard lock(mutex_);
    return checkAnswerLocked(row);
}

// Returns the first result that is not RECEIVE_OK: a failed write, a time-out or bad frame, or the
// answer check.
RxResult DeviceProtocol::transaction(int row, std::uint32_t param) {
    std::lock_guard lock(mutex_);
    if (const RxResult r = writeRequestLocked(row, param); r != RECEIVE_OK)
        return r;
    if (const RxResult r = readLocked(AnswerTimeoutMs); r != RECEIVE_OK)
        return r;
    return checkAnswerLocked(row);
}

RxResult DeviceProtocol::DeviceControl(int code, std::uint32_t timeoutMs) {
    std::lock_guard lock(mutex_);
    const DeviceControlFrames& frames = DeviceControlFor(code);
    // All 11 bytes of the answer must match the stored answer for the code.
    std::memcpy(tx_, frames.request, DeviceControlSize);
    return exchangeLocked(DeviceControlSize, frames.answer, DeviceControlSize, timeoutMs);
}

RxResult DeviceProtocol::writeRequestLocked(int row, std::uint32_t param) {
    if (row < 0 || row >= RequestRows)
        return RECEIVE_ERR;
    const std::uint8_t* stored = RequestTable[row];
    const std::size_t length = TotalLength(stored);
    std::size_t n = 0;
    // The probe with no parameter goes out as its 9 stored bytes and keeps its own check word.
    if (row == RequestRow::Probe && param == NoParam) {
        std::memcpy(tx_, stored, RowBytes); // as stored, its own check word included
        n = RowBytes;
    } else if (param == NoParam && IsShortRow(row)) {
        // The length comes from the stored row's bytes 4-5, and only the check word is computed
        // here.
        std::memcpy(tx_, stored, length - CheckWordSize);
        PutCheckWord(tx_, length);
        n = length;
    } else {
        // The parameter replaces nothing only in the 15-byte rows; a shorter row would lose its
        // own service and command bytes under it.
        if (length != ParamRowLength) {
            qDebug("main: leggikrix: writeRequest: row %d takes no parameter", row);
            return RECEIVE_ERR;
        }
        // For example, with param 5 the frame is the 9 stored bytes, then 00 00 00 05, then the
        // check word of those 13 bytes.
        std::memcpy(tx_, stored, length - 6);
        PutWord32(tx_ + length - 6, param);
        PutCheckWord(tx_, length);
        n = length;
    }
    return writeLocked(n);
}

RxResult DeviceProtocol::writeLocked(std::size_t n) {
    // The count is set before the write, so lastWritten shows the attempted frame even when the
    // write fails.
    txCount_ = n;
    return link_.write(n, tx_) ? RECEIVE_OK : RECEIVE_ERR;
}

RxResult DeviceProtocol::readLocked(std::uint32_t timeoutMs) {
    const std::uint64_t start = clock_.msecNow();
    std::size_t expected = HeaderSize;
    std::size_t count = 0;
    // Before the frame starts, the whole call's time counts from start. From the first 0x5B on,
    // each byte must follow within 200 ms.
    std::uint32_t gap = timeoutMs; // until the frame starts, then InterByteGapMs
    std::uint64_t last = start;
    // The frame begun is one of transparent mode, read only to be dropped: a device left in that
    // mode delivers bus frames between its answers, and none of them may pass for an answer or
    // cut the wait for one. The answer is still awaited within the time the call was given, so a
    // stream of such frames cannot stretch the wait.
    bool stray = false;
    // Resets every counter so the next frame is awaited afresh. Because last returns to start and
    // gap to timeoutMs, the wait that remains is what is left of the call's time.
    const auto awaitAnswer = [&] {
        ++strayFrames_;
        count = 0;
        rxCount_ = 0;
        expected = HeaderSize;
        stray = false;
        gap = timeoutMs;
        last = start;
    };
    rxCount_ = 0;
    for (;;) {
        if (clock_.stopRequested())
            return RECEIVE_TIME_OUT;
        std::uint8_t b = 0;
        const bool got = link_.readByte(&b);
        // Measured when the read returns, so a byte that arrives after the gap has run out
        // ends the frame as a time-out, however the port's own wait fell.
        if (clock_.msecNow() - last > gap) {
            // A transparent frame that stalls is dropped and waiting goes on, but only while the
            // call's total time is not spent.
            if (!stray || clock_.msecNow() - start > timeoutMs) {
                qDebug("main: leggikrix: RxControlla: RECEIVE_TIME_OUT (%d)", static_cast<int>(gap));
                return RECEIVE_TIME_OUT;
            }
            qDebug("main: leggikrix: RxControlla: transparent frame cut after %d bytes, dropped", static_cast<int>(count));
            awaitAnswer();
        }
        if (!got) {
            if (!clock_.sleepMs(NoBytePauseMs))
                return RECEIVE_TIME_OUT;
            continue;
        }
        // Bytes before a 5B are noise and are dropped; the time-out keeps counting from start.
        if (count == 0 && b != Start)
            continue; // noise before the frame: dropped, and the time-out runs on
        if (count == 0)
            gap = InterByteGapMs;
        rx_[count++] = b;
        rxCount_ = count;
        last = clock_.msecNow();
        // Once four bytes are in, a 0x30 at byte 3 marks transparent mode, and bytes 1-2 give its
        // total. A total outside 6 to 1024 leaves the frame to be read as normal mode, where it is
        // checked by its own length field.
        if (count == TransparentHeadSize && rx_[TransparentMarkerOffset] == TransparentMarker) {
            const std::size_t total = static_cast<std::size_t>(rx_[1] << 8 | rx_[2]);
            if (total >= MinTransparentFrame && total <= MaxFrameSize) {
                stray = true;
                expected = total;
            }
        }
        if (!stray && count == HeaderSize) {
            expected = TotalLength(rx_);
            // Refusing lengths outside 9 to 1024 keeps count within rx_ (1024 bytes) and keeps the
            // check-word index after the header.
            if (expected > MaxFrameSize || expected < MinFrameSize) {
                qDebug("main: leggikrix: RxControlla: RECEIVE_ERR");
                return RECEIVE_ERR;
            }
        }
        if (count == expected) {
            if (!stray)
                break;
            qDebug("main: leggikrix: RxControlla: transparent frame of %d bytes dropped", static_cast<int>(expected));
            awaitAnswer();
        }
    }
    if (std::memcmp(rx_, AnswerHead, sizeof AnswerHead) != 0) {
        qDebug("main: leggikrix: RxControlla: RECEIVE_ERR, Wrong Pack");
        return RECEIVE_ERR;
    }
    // The check word is big-endian in the last two bytes. In a 9-byte frame, bytes 7-8 must equal
    // the sum of bytes 0-6 modulo 65536.
    const std::uint16_t word = static_cast<std::uint16_t>((rx_[expected - 2] << 8) | rx_[expected - 1]);
    if (CheckWord(rx_, expected - CheckWordSize) != word) {
        qDebug("main: leggikrix: RxControlla: WRONG CHECKSUM");
        return RECEIVE_ERR;
    }
    return RECEIVE_OK;
}

RxResult DeviceProtocol::checkAnswerLocked(int row) const {
    if (row < 0 || row >= RequestRows)
        return RECEIVE_ERR;
    const std::uint8_t* answer = AnswerTable[row];
    // The probe answer must match all 9 stored bytes.
    if (row == RequestRow::Probe)
        return std::memcmp(rx_, answer, RowBytes) == 0 ? RECEIVE_OK : RECEIVE_ERR;
    // Bytes 0-3 are start, receiver, sender and 00. The length field at bytes 4-5 is compared only
    // on the not-available path.
    if (std::memcmp(rx_, answer, 4) != 0)
        return RECEIVE_ERR;
    if (rx_[7] != answer[7]) {
        // When byte 7 differs, it is read as "not available" only if bytes 4-7 match that answer
        // exactly; any other difference is an error.
        if (rx_[7] == NotAvailable && std::memcmp(rx_ + 4, NotAvailableBytes4to7, 4) == 0)
            return RECEIVE_NOT_AVAILABLE;
        return RECEIVE_ERR;
    }
    return std::memcmp(rx_ + 6, answer + 6, 3) == 0 ? RECEIVE_OK : RECEIVE_ERR;
}

RxResult DeviceProtocol::exchangeLocked(std::size_t n, const std::uint8_t* answerStart, std::size_t compared,
                                        std::uint32_t timeoutMs) {
    // Any write or read failure, a time-out included, is reported as RECEIVE_ERR here.
    if (writeLocked(n) != RECEIVE_OK)
        return RECEIVE_ERR;
    if (readLocked(timeoutMs) != RECEIVE_OK)
        return RECEIVE_ERR;
    return std::memcmp(rx_, answerStart, compared) == 0 ? RECEIVE_OK : RECEIVE_ERR;
}

RxResult DeviceProtocol::fixedLocked(const FixedCommand::Frame& command, const std::uint8_t* tail,
                                     std::size_t tailSize) {
    std::memcpy(tx_, command.head, command.headSize);
    if (tailSize > 0)
        std::memcpy(tx_ + command.headSize, tail, tailSize);
    // For example, MuxWrite is 12 head bytes, 5 record bytes and 2 check-word bytes, 19 in all.
    // Only the first 9 answer bytes are compared.
    const std::size_t total = command.headSize + tailSize + CheckWordSize;
    PutCheckWord(tx_, total);
    return exchangeLocked(total, command.answer, FixedCommand::AnswerPrefixSize, command.timeoutMs);
}

RxResult DeviceProtocol::sendFixed(const FixedCommand::Frame& command, const std::uint8_t* tail, std::size_t tailSize) {
    std::lock_guard lock(mutex_);
    return fixedLocked(command, tail, tailSize);
}

RxResult DeviceProtocol::sendLinkStateQuery() { return sendFixed(FixedCommand::LinkState); }

RxResult DeviceProtocol::sendMuxWrite(const std::uint8_t (&record)[FixedCommand::MuxRecordSize]) {
    return sendFixed(FixedCommand::MuxWrite, record, sizeof record);
}

RxResult DeviceProtocol::sendMuxRead() {
    // The lock is held over both steps, so byte 12 is read from the answer that was just received.
    std::lock_guard lock(mutex_);
    if (const RxResult r = fixedLocked(FixedCommand::MuxRead); r != RECEIVE_OK)
        return r;
    return rx_[FixedCommand::MuxReadReadyOffset] == FixedCommand::MuxReadReady ? RECEIVE_OK : RECEIVE_ERR;
}

RxResult DeviceProtocol::sendDeviceBaud(std::uint32_t baud) {
    std::uint8_t word[4];
    // For example, 115200 is sent as 00 01 C2 00, which makes a 15-byte frame.
    PutWord32(word, baud);
    return sendFixed(FixedCommand::DeviceBaud, word, sizeof word);
}

RxResult DeviceProtocol::sendProgramBlock(std::uint32_t address, const std::uint8_t* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    const std::size_t total = buildProgramBlockLocked(address, data, size);
    if (total == 0)
        return RECEIVE_ERR;
    return exchangeLocked(total, FixedCommand::ProgramBlockAnswer, FixedCommand::AnswerPrefixSize,
                          ProgramBlockTimeoutMs);
}

std::size_t DeviceProtocol::buildProgramBlockLocked(std::uint32_t address, const std::uint8_t* data, std::size_t size) {
    const std::size_t total = size + FixedCommand::ProgramBlockOverhead;
    // Returns 0 for no data or more than 512 bytes, since 512 + 15 fills the 527-byte transmit
    // buffer.
    if (data == nullptr || size == 0 || total > TransmitBufferSize)
        return 0;
    std::memcpy(tx_, FixedCommand::ProgramBlockHead, sizeof FixedCommand::ProgramBlockHead);
    // For example, 512 data bytes give a total of 527 (0x020F), stored as 02 0F.
    tx_[LengthOffset] = static_cast<std::uint8_t>(total >> 8);
    tx_[LengthOffset + 1] = static_cast<std::uint8_t>(total & 0xFF);
    PutWord32(tx_ + sizeof FixedCommand::ProgramBlockHead, address);
    std::memcpy(tx_ + FixedCommand::ProgramBlockDataOffset, data, size);
    PutCheckWord(tx_, total);
    return total;
}

// Same frame as sendProgramBlock, but it is only written and no answer is awaited.
RxResult DeviceProtocol::writeProgramBlock(std::uint32_t address, const std::uint8_t* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    const std::size_t total = buildProgramBlockLocked(address, data, size);
    if (total == 0)
        return RECEIVE_ERR;
    return writeLocked(total);
}

RxResult DeviceProtocol::sendProgramStart() { return sendFixed(FixedCommand::ProgramStart); }

RxResult DeviceProtocol::sendEcuDirectBlock(const std::uint8_t (&block)[FixedCommand::EcuDirectBlockSize]) {
    return sendFixed(FixedCommand::EcuDirectBlock, block, sizeof block);
}

RxResult DeviceProtocol::sendLetter(char letter) {
    const std::uint8_t byte = static_cast<std::uint8_t>(letter);
    return sendFixed(FixedCommand::Letter, &byte, 1);
}

RxResult DeviceProtocol::sendDeviceValue() { return sendFixed(FixedCommand::DeviceValue); }

RxResult DeviceProtocol::sendDeviceRecord() { return sendFixed(FixedCommand::DeviceRecord); }

std::vector<std::uint8_t> DeviceProtocol::lastReceived() const {
    std::lock_guard lock(mutex_);
    // After a failed read this holds the partial frame. A dropped transparent frame has already
    // reset the count to 0.
    return {rx_, rx_ + rxCount_};
}

std::vector<std::uint8_t> DeviceProtocol::lastWritten() const {
    std::lock_guard lock(mutex_);
    return {tx_, tx_ + txCount_};
}
