#include "MessageRules.h"

#include "BusUnit.h"
#include "MessageCapacity.h"
#include "RequestLoop.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr std::int64_t Unbounded = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t LengthByteLongest = 0xFF;
// An ISO 14230 format byte carries the length in its six low bits; the two above are the address
// mode that Fmt_Tx gives.
constexpr std::int64_t FormatByteLengthLongest = 0x3F;
constexpr int FormatLengthTimes16 = 16; // pack pair 5 carries the length in the format's high nibble
constexpr std::int32_t UnknownWidthBytes = 4; // a field of width 0 is written with the digits it needs

// The value of each character as a hex digit; Blank for a blank, Foreign for anything else.
constexpr std::int8_t Blank = -2;
constexpr std::int8_t Foreign = -1;
constexpr std::array<std::int8_t, 256> DigitValues = [] {
    std::array<std::int8_t, 256> v{};
    v.fill(Foreign);
    for (int c = '0'; c <= '9'; ++c) v[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) v[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) v[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    v[static_cast<std::size_t>(' ')] = Blank;
    return v;
}();

// The digits of a text (blanks skipped) and the first character that is no digit. Such a
// character still counts as a digit: a text is measured whatever else is wrong with it.
struct Digits {
    std::int64_t Count = 0;
    int First = 0; // the first byte's value; 0 when there is none
    char Foreign = 0;
    bool Clean = true;
};

Digits ReadDigits(std::string_view text) {
    Digits d;
    int leading[2] = {0, 0};
    for (const char c : text) {
        const std::int8_t v = DigitValues[static_cast<unsigned char>(c)];
        if (v == Blank) continue;
        if (v == Foreign && d.Clean) {
            d.Clean = false;
            d.Foreign = c;
        }
        if (d.Count < 2) leading[d.Count] = std::max<int>(v, 0);
        ++d.Count;
    }
    d.First = leading[0] * 16 + leading[1];
    return d;
}

bool RawVagMessage(std::uint8_t firstPlain) { return (firstPlain & 0xF0) == 0xA0 || (firstPlain & 0xF0) == 0xB0; }

std::int64_t FieldLongest(std::int32_t widthBytes) {
    if (widthBytes <= 0 || widthBytes >= 4) return Unbounded;
    return (std::int64_t{1} << (8 * widthBytes)) - 1;
}

std::int32_t Width(std::int32_t widthBytes) { return widthBytes <= 0 ? UnknownWidthBytes : widthBytes; }

// The longest length a format field carries on top of Fmt_Tx without touching its bits.
std::int64_t FormatLengthLongest(std::uint32_t fmt, std::int32_t fmtBytes, int times) {
    const std::int64_t fieldTop = FieldLongest(fmtBytes);
    std::int64_t length = 0;
    for (; length <= BusMaxMessageBytes; ++length) {
        const std::int64_t part = length * times;
        const std::int64_t value = static_cast<std::int64_t>(fmt) + part;
        const bool fits = value <= fieldTop && (static_cast<std::int64_t>(fmt) & part) == 0 &&
                          (times != 1 || length <= FormatByteLengthLongest);
        if (!fits) break;
    }
    return length - 1;
}

std::string ByteCount(std::int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

} // namespace

std::string MessageFault::Range() const {
    const std::string carrier = Carrier.empty() ? std::string("a message") : Carrier;
    if (Bytes <= Longest) return ByteCount(Bytes) + ", which " + carrier + " cannot frame!";
    if (Carrier.empty()) return ByteCount(Bytes) + ", but a message has at most " + ByteCount(Longest) + "!";
    return ByteCount(Bytes) + ", but " + Carrier + " carries at most " + ByteCount(Longest) + "!";
}

std::string MessageFault::Message(bool request) const {
    const std::string what = request ? "request" : "answer";
    switch (What) {
    case Kind::None: return {};
    case Kind::NotHex: return "Invalid " + what + " value! '" + std::string(1, Character) + "' is not a hex digit!";
    case Kind::OddDigits: return "Invalid " + what + " value! Odd number of digits!";
    case Kind::TooLong: return std::string(request ? "Overlong Request: " : "Overlong Answer: ") + Range();
    }
    return {};
}

MessageRules::MessageRules() = default;

MessageRules::MessageRules(const ProtocolChoice& protocol, const TCodecContext& codec)
    : bound_(true), protocol_(protocol), codec_(codec) {
    if (protocol_.PackPair == 3 || protocol_.PackPair == 5) {
        requestFrame_ = FrameCarriage(Direction::Request);
        answerFrame_ = FrameCarriage(Direction::Answer);
    }
}

MessageRules::Carriage MessageRules::FrameCarriage(Direction d) const {
    Carriage c;
    c.PackLongest = Unbounded;
    const bool pair5 = protocol_.PackPair == 5;
    const TFrameStructure& s =
        pair5 || d == Direction::Request ? codec_.Protocol.RxStructure : codec_.Protocol.TxStructure;
    // FrameLength = bytes + offset, as the frame formatter computes it.
    const std::int64_t offset = static_cast<std::int64_t>(codec_.Len_Header_Rx) - s.LenSub + s.LenAdd;
    std::int64_t pos = 0;
    ForEachLayoutToken(s, [&](std::string_view token) {
        std::int64_t longest = Unbounded;
        std::int32_t width = 0; // as the formatter counts positions
        if (token == "FMT") {
            width = s.FmtBytes;
            if (s.LenInFmt != 0 && pos == s.LenInFmtPos)
                longest = FormatLengthLongest(codec_.Fmt_Tx, s.FmtBytes, pair5 ? FormatLengthTimes16 : 1);
        } else if (token == "LEN") {
            width = s.LenBytes;
            longest = FieldLongest(s.LenBytes);
        } else if (token == "SRC") {
            width = s.SrcBytes;
        } else if (token == "TGT") {
            width = s.TgtBytes;
        } else if (token == "CHS") {
            width = s.ChsBytes;
        } else {
            return; // SID and DATA are the text itself
        }
        if (longest != Unbounded) c.PackLongest = std::min(c.PackLongest, longest - offset);
        c.Overhead += Width(width);
        pos += width;
    });
    return c;
}

MessageRules::Carriage MessageRules::Carry(Direction d, std::int64_t bytes, std::uint8_t firstPlain) const {
    Carriage c;
    c.PackLongest = Unbounded;
    c.FirstWire = firstPlain;
    const auto lengthByte = [&] {
        c.Overhead = 1;
        c.PackLongest = LengthByteLongest;
        c.FirstWire = static_cast<std::uint8_t>(bytes);
    };
    switch (protocol_.PackPair) {
    case 1: lengthByte(); break;
    case 4:
        if (!RawVagMessage(firstPlain)) {
            lengthByte();
            // The Rx routine tells a data message by its frames' operation byte, never by the
            // length byte its wire text begins with: a request of 160 to 191 bytes is no channel
            // message to it. Only the Tx routine frames by the wire text's first byte.
            if (d == Direction::Request) c.FirstWire = firstPlain;
        }
        break;
    case 6:
        c.Overhead = 1;
        c.FirstWire = static_cast<std::uint8_t>(bytes <= 7 ? 0xC8 + bytes : 0x8F);
        break;
    case 3:
    case 5: {
        const Carriage& frame = d == Direction::Request ? requestFrame_ : answerFrame_;
        c.Overhead = frame.Overhead;
        c.PackLongest = frame.PackLongest;
        break;
    }
    default: break; // pair 2: the text unchanged
    }
    return c;
}

std::int32_t MessageRules::Longest(Direction d, std::int64_t bytes, std::uint8_t firstPlain, std::uint8_t type) const {
    std::int64_t longest = BusMaxMessageBytes;
    if (bound_) {
        const Carriage c = Carry(d, bytes, firstPlain);
        const std::int64_t wire = d == Direction::Answer
                                      ? TxWireCapacity(protocol_.TxSelector, c.FirstWire, type)
                                      : RxWireCapacity(protocol_.RxSelector, c.FirstWire);
        longest = std::min({longest, c.PackLongest, wire - c.Overhead});
        if (d == Direction::Request && protocol_.Mode == 2) longest = std::min<std::int64_t>(longest, Mode2MaxRequestBytes);
    }
    return static_cast<std::int32_t>(std::max<std::int64_t>(longest, 0));
}

namespace {

MessageFault DigitsFault(const Digits& digits) {
    MessageFault fault;
    if (!digits.Clean) {
        fault.What = MessageFault::Kind::NotHex;
        fault.Character = digits.Foreign;
    } else if (digits.Count % 2 != 0) {
        fault.What = MessageFault::Kind::OddDigits;
    }
    return fault;
}

} // namespace

MessageFault MessageRules::CheckDigits(std::string_view text) { return DigitsFault(ReadDigits(text)); }

MessageFault MessageRules::Check(Direction d, std::string_view text, std::uint8_t type) const {
    const Digits digits = ReadDigits(text);
    MessageFault fault = DigitsFault(digits);
    const std::int64_t bytes = (digits.Count + 1) / 2; // half a byte counts whole
    const auto first = static_cast<std::uint8_t>(digits.First);
    if (bytes <= Longest(d, bytes, first, type)) return fault;
    const std::int32_t longest = d == Direction::Request ? LongestRequest(first) : LongestAnswer(first, type);
    // A length the unit cannot frame says nothing of a malformed text, whose bytes are unknown;
    // only one beyond every length does.
    if (fault && bytes <= longest) return fault;
    if (!fault) fault.What = MessageFault::Kind::TooLong;
    fault.Bytes = bytes;
    fault.Longest = longest;
    if (bound_)
        fault.Carrier = d == Direction::Request ? RxUnitName(protocol_.RxSelector) : TxUnitName(protocol_.TxSelector);
    return fault;
}

MessageFault MessageRules::CheckRequest(std::string_view text) const { return Check(Direction::Request, text, 0); }

MessageFault MessageRules::CheckAnswer(std::string_view text, std::uint8_t type) const {
    return Check(Direction::Answer, text, type);
}

// The largest length that passes; for most protocols every shorter one passes too (CAN_VAG takes
// a data answer whose length byte reads as a channel message's first byte for one).
std::int32_t MessageRules::LongestRequest(std::uint8_t firstByte) const {
    for (std::int64_t n = BusMaxMessageBytes; n > 0; --n)
        if (n <= Longest(Direction::Request, n, firstByte, 0)) return static_cast<std::int32_t>(n);
    return 0;
}

std::int32_t MessageRules::LongestAnswer(std::uint8_t firstByte, std::uint8_t type) const {
    return LongestAnswer(firstByte, type, BusMaxMessageBytes);
}

std::int32_t MessageRules::LongestAnswer(std::uint8_t firstByte, std::uint8_t type, std::int32_t most) const {
    for (std::int64_t n = std::min<std::int64_t>(most, BusMaxMessageBytes); n > 0; --n)
        if (n <= Longest(Direction::Answer, n, firstByte, type)) return static_cast<std::int32_t>(n);
    return 0;
}

bool MessageRules::NameAllowed(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

std::string MessageRules::RequestRefusal(const std::string& plain) const { return CheckRequest(plain).Message(true); }

std::string MessageRules::AnswerRefusal(const std::string& plain, std::uint8_t type) const {
    return CheckAnswer(plain, type).Message(false);
}

std::string MessageRules::NameRefusal(const std::string& text) const {
    return NameAllowed(text) ? std::string() : std::string(LineBreakRefusal);
}
