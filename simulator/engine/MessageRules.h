#pragma once
// What a simulation may hold: the rules that the load, every editor of the window and the request
// store hold each request, answer, name and description to, so that nothing gets in that the file
// could not be loaded with again or that the bus would garble.
//
// A request or an answer is hex text: the digits 0-9 and a-f (either case), blanks between them
// allowed (the display form), nothing else; whole bytes; and no longer than the selected protocol
// carries:
//   - what the pack pair's length field holds: one length byte for pack pair 1 and the data
//     messages of pair 4 (at most 255 bytes); for pairs 3 and 5 the frame structure's LEN field,
//     or the length the format byte carries (six bits, or the high nibble for pair 5, never
//     touching the bits Fmt_Tx sets);
//   - what the bus unit frames as one answer or delivers as one request (MessageCapacity.h), the
//     bytes the pack pair adds counted in;
//   - never more than the longest message any unit delivers (BusMaxMessageBytes), and in loop
//     mode 2 no request longer than the loop reads (Mode2MaxRequestBytes).
// A name or a description holds no line break (a carriage return or a line feed): a value of a
// simulation file cannot, so Save would have to refuse it. Other control characters, a tab say,
// stay: a file holds them inside a value.
//
// Immutable once made, so it is shared freely between threads: the engine makes the rules of its
// protocol when it is constructed and gives them to its store; the window keeps them for the
// loaded simulation, also after Reset.
#include <cstdint>
#include <string>
#include <string_view>

#include "EngineProtocolSelection.h"
#include "FrameCodec.h"
#include "StoreOperations.h"
#include "UDStructures.h"

// What is wrong with a request or an answer; nothing (false) when it may be.
struct MessageFault {
    enum class Kind { None, NotHex, OddDigits, TooLong };
    Kind What = Kind::None;
    char Character = 0;   // NotHex: the first character that is neither a hex digit nor a blank
    // TooLong, and a NotHex or OddDigits text longer than the protocol carries (its characters
    // counted as digits, half a byte as a whole one), else 0 and "":
    std::int64_t Bytes = 0; // the text's bytes
    std::int32_t Longest = 0; // the most bytes the protocol carries of such a message
    std::string Carrier;  // the bus unit that carries it ("" without a protocol)

    explicit operator bool() const { return What != Kind::None; }
    // Not carried by the protocol, whatever else is wrong with the text.
    bool Overlong() const { return What == Kind::TooLong || Bytes > Longest; }
    // The refusal as the store and the editors show it: "Invalid answer value! Odd number of
    // digits!", "Invalid request value! 'z' is not a hex digit!", "Overlong Answer: 256 bytes, but
    // CAN_Standard carries at most 255 bytes!".
    std::string Message(bool request) const;
    // What is out of range, for the load's message behind "[section] key is out of range: ".
    std::string Range() const;
};

inline constexpr const char* LineBreakRefusal = "A name or description cannot hold a line break!";

class MessageRules final : public TTextRules {
public:
    // Without a protocol: hex digits, whole bytes, at most BusMaxMessageBytes.
    MessageRules();
    // The protocol's: its bus units and mode (protocol.ini), its pack pair over the codec's frame
    // structure and header values.
    MessageRules(const ProtocolChoice& protocol, const TCodecContext& codec);

    // text: the plain text (what the file holds), in the file or the display form.
    MessageFault CheckRequest(std::string_view text) const;
    // type: the RequestType of the entry the answer belongs to (CAN_VAG frames some apart).
    MessageFault CheckAnswer(std::string_view text, std::uint8_t type = RequestType::PSI) const;
    // The most bytes of a request or answer whose first byte is firstByte.
    std::int32_t LongestRequest(std::uint8_t firstByte = 0) const;
    std::int32_t LongestAnswer(std::uint8_t firstByte = 0, std::uint8_t type = RequestType::PSI) const;
    // The most bytes, no more than most, of an answer that may go out: CAN_VAG refuses some
    // lengths below its longest. 0 when none may.
    std::int32_t LongestAnswer(std::uint8_t firstByte, std::uint8_t type, std::int32_t most) const;

    // A name or a description: false when it holds a line break.
    static bool NameAllowed(std::string_view text);
    // The faults of a text that no protocol changes: a character that is neither a hex digit nor
    // a blank, or half a byte.
    static MessageFault CheckDigits(std::string_view text);

    // TTextRules, for the store: the messages above, empty when the text may go in.
    std::string RequestRefusal(const std::string& plain) const override;
    std::string AnswerRefusal(const std::string& plain, std::uint8_t type) const override;
    std::string NameRefusal(const std::string& text) const override;

private:
    enum class Direction { Request, Answer };
    struct Carriage {
        std::int64_t Overhead = 0;   // wire bytes the pack pair adds
        std::int64_t PackLongest = 0; // what its length field holds
        std::uint8_t FirstWire = 0;  // the wire text's first byte
    };
    Carriage Carry(Direction d, std::int64_t bytes, std::uint8_t firstPlain) const;
    // The frame formatter's fields (pack pairs 3 and 5), the same for every text of a direction.
    Carriage FrameCarriage(Direction d) const;
    std::int32_t Longest(Direction d, std::int64_t bytes, std::uint8_t firstPlain, std::uint8_t type) const;
    MessageFault Check(Direction d, std::string_view text, std::uint8_t type) const;

    bool bound_ = false; // a protocol is known
    ProtocolChoice protocol_{};
    TCodecContext codec_{};
    Carriage requestFrame_{};
    Carriage answerFrame_{};
};
