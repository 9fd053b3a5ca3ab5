// The message rules of each protocol family: the longest request and answer its bus unit and pack
// pair carry, a text of exactly that many bytes taken and one byte more refused naming the unit,
// the lengths below the longest that a unit cannot frame all the same (CAN_VAG), and the faults
// of a text that no protocol changes. The bounds are written here from the framing itself (a
// length byte, a length field, one CAN frame, the device's K-line frame), not taken from the code
// that computes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "FrameStructureTable.h"
#include "KrixLinkApi.h"
#include "MessageRules.h"
#include "fixtures/FamilyBounds.h"

namespace {

// ---- what bounds a message --------------------------------------------------------------------

// One CAN frame: a channel message, an ECU activation, an end of communication.
constexpr std::int32_t CanFrameBytes = 8;
// Pack pair 5's length nibble when Fmt_Tx sets its top bit: three bits.
constexpr std::int32_t FormatNibbleBelowTopBit = 0x07;
// Mode 2 reads no longer request.
constexpr std::int32_t Mode2RequestLongest = 512;

// K-line frames are whole on the wire: header and checksum count against the device's frame.
constexpr std::int32_t KLineAddressAndFormat = 3; // FMT;TGT;SRC
constexpr std::int32_t KLineChecksumBytes = 1;
constexpr std::int32_t ThreeByteFormat = 3;       // row 17's FMT, which carries no length

// ---- frame-structure rows and header values --------------------------------------------------

constexpr int RowCan = 1;             // not read by pack pairs 1, 2, 4 and 6
constexpr int RowNoLength = 17;       // FMT;DATA;CHS with a three-byte FMT and no length at all

constexpr std::uint8_t ReadData = 0x22;      // a data request's first byte
constexpr std::uint8_t ReadDataAnswer = 0x62;
constexpr std::uint8_t CanIdentifierFirst = 0x00; // CAN_Mercedes' answers begin with 00 00 07 e8
constexpr std::uint8_t ChannelSetup = 0xA0;  // CAN_VAG channel management
constexpr std::uint8_t ChannelParameters = 0xA1;
// CAN_VAG frames a data answer by its wire text's first byte, the length byte: 0xA0 to 0xAF
// would go out as a channel message.
constexpr std::pair<std::int32_t, std::int32_t> VagChannelLengths{0xA0, 0xAF};

struct Family {
    const char* Name;
    int Rx;
    int Tx;
    int Pack = PackFunctionAbsent;
    int Row = RowCan;
    std::uint32_t FmtTx = 0;
    std::int32_t LenHeaderRx = 0;
    std::uint8_t Mode = 1;
    std::uint8_t RequestFirst = ReadData;
    std::uint8_t AnswerFirst = ReadDataAnswer;
    std::uint8_t AnswerType = RequestType::PSI;
    std::int32_t LongestRequest = 0;
    std::int32_t LongestAnswer = 0;
    const char* RequestUnit = "";
    const char* AnswerUnit = "";
    // Answer lengths below the longest that the unit cannot frame all the same (none: first > second).
    std::pair<std::int32_t, std::int32_t> AnswerGap{1, 0};
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.Name; }

// clang-format off
const Family Families[] = {
    // ISO 15765-2 units with pack pair 1: the wire text's length byte is the single frame's PCI or
    // the first frame's low length byte, so it bounds both directions.
    {.Name = "CAN_Standard", .Rx = 1, .Tx = 1, .LongestRequest = LengthByteLongest,
     .LongestAnswer = LengthByteLongest, .RequestUnit = "CAN_Standard", .AnswerUnit = "CAN_Standard"},
    {.Name = "CAN_PSA", .Rx = 2, .Tx = 2, .LongestRequest = LengthByteLongest,
     .LongestAnswer = LengthByteLongest, .RequestUnit = "CAN_PSA", .AnswerUnit = "CAN_PSA"},
    {.Name = "CAN_Opel", .Rx = 4, .Tx = 3, .LongestRequest = LengthByteLongest,
     .LongestAnswer = LengthByteLongest, .RequestUnit = "CAN_Opel", .AnswerUnit = "CAN_Opel"},
    {.Name = "CAN_Thesis", .Rx = 10, .Tx = 10, .LongestRequest = LengthByteLongest,
     .LongestAnswer = LengthByteLongest, .RequestUnit = "CAN_Thesis", .AnswerUnit = "CAN_Thesis"},
    // The answer's identifier counts in its plain text; a longer text would widen the length byte
    // and shift the identifier the unit reads behind it.
    {.Name = "CAN_Mercedes", .Rx = 11, .Tx = 11, .AnswerFirst = CanIdentifierFirst,
     .LongestRequest = LengthByteLongest, .LongestAnswer = LengthByteLongest,
     .RequestUnit = "CAN_Mercedes", .AnswerUnit = "CAN_Mercedes"},
    {.Name = "CAN_UD1", .Rx = 12, .Tx = 12, .AnswerFirst = CanIdentifierFirst,
     .LongestRequest = LengthByteLongest, .LongestAnswer = LengthByteLongest,
     .RequestUnit = "CAN_UD1", .AnswerUnit = "CAN_UD1"},
    {.Name = "CAN_UD2", .Rx = 13, .Tx = 13, .AnswerFirst = CanIdentifierFirst,
     .LongestRequest = LengthByteLongest, .LongestAnswer = LengthByteLongest,
     .RequestUnit = "CAN_UD2", .AnswerUnit = "CAN_UD2"},
    // Pack pair 2: the text carries its own length byte; the 12-bit lengths of CAN_Mercedes'
    // first frames are bounded only by the longest message a unit delivers.
    {.Name = "CAN_Thesis_OwnLengthByte", .Rx = -1, .Tx = -1, .RequestFirst = 0x03, .AnswerFirst = 0x07,
     .LongestRequest = TwelveBitLongest, .LongestAnswer = 1 + LengthByteLongest,
     .RequestUnit = "CAN_Thesis", .AnswerUnit = "CAN_Thesis"},
    {.Name = "CAN_Mercedes_OwnLengthByte", .Rx = 11, .Tx = 11, .Pack = 2, .RequestFirst = 0x03,
     .AnswerFirst = 0x07, .LongestRequest = TwelveBitLongest, .LongestAnswer = TwelveBitLongest,
     .RequestUnit = "CAN_Mercedes", .AnswerUnit = "CAN_Mercedes"},
    // CAN_VAG: a data message's first frame carries the length byte behind a high byte of 0.
    {.Name = "CAN_VAG_Data", .Rx = 6, .Tx = 6, .LongestRequest = LengthByteLongest,
     .LongestAnswer = LengthByteLongest, .RequestUnit = "CAN_VAG", .AnswerUnit = "CAN_VAG",
     .AnswerGap = VagChannelLengths},
    {.Name = "CAN_VAG_Channel", .Rx = 6, .Tx = 6, .RequestFirst = ChannelSetup, .AnswerFirst = ChannelParameters,
     .LongestRequest = CanFrameBytes, .LongestAnswer = CanFrameBytes,
     .RequestUnit = "CAN_VAG", .AnswerUnit = "CAN_VAG"},
    // Sent as one frame behind their length byte, which the unit drops.
    {.Name = "CAN_VAG_EcuActivation", .Rx = 6, .Tx = 6, .AnswerType = RequestType::EcuActivation,
     .LongestRequest = LengthByteLongest, .LongestAnswer = CanFrameBytes,
     .RequestUnit = "CAN_VAG", .AnswerUnit = "CAN_VAG"},
    {.Name = "CAN_VAG_EndCommunication", .Rx = 6, .Tx = 6, .AnswerType = RequestType::EndCommunication,
     .LongestRequest = LengthByteLongest, .LongestAnswer = CanFrameBytes,
     .RequestUnit = "CAN_VAG", .AnswerUnit = "CAN_VAG"},
    // CAN_Volvo has no length field: its markers segment a message of any length.
    {.Name = "CAN_Volvo", .Rx = 9, .Tx = 9, .LongestRequest = TwelveBitLongest,
     .LongestAnswer = TwelveBitLongest, .RequestUnit = "CAN_Volvo", .AnswerUnit = "CAN_Volvo"},
    {.Name = "CAN_Volvo_Mode2", .Rx = 9, .Tx = 9, .Mode = 2, .LongestRequest = Mode2RequestLongest,
     .LongestAnswer = TwelveBitLongest, .RequestUnit = "CAN_Volvo", .AnswerUnit = "CAN_Volvo"},
    // K-line, pack pair 3 (requests over the request layout, answers over the answer layout).
    {.Name = "KL_KW2000_FormatLength", .Rx = 3, .Tx = 8, .Row = RowFormatLength, .FmtTx = AddressModeFormat,
     .LenHeaderRx = HeaderFormatLength, .LongestRequest = FormatSixBitsLongest,
     .LongestAnswer = FormatSixBitsLongest, .RequestUnit = "KL_KW2000", .AnswerUnit = "KL_KW2000"},
    {.Name = "KL_KW2000_LengthByte", .Rx = 3, .Tx = 8, .Row = RowLengthByte, .FmtTx = AddressModeFormat,
     .LenHeaderRx = HeaderLengthByte, .LongestRequest = LengthByteLongest, .LongestAnswer = LengthByteLongest,
     .RequestUnit = "KL_KW2000", .AnswerUnit = "KL_KW2000"},
    // Pack pair 5: the request layout both ways, the length times 16 in the format byte.
    {.Name = "KL_KW2000_Pack5_FormatNibble", .Rx = 8, .Tx = 8, .Row = RowFormatLength, .FmtTx = BareFormat,
     .LenHeaderRx = HeaderFormatLength, .LongestRequest = FormatNibbleLongest,
     .LongestAnswer = FormatNibbleLongest, .RequestUnit = "KL_KW2000", .AnswerUnit = "KL_KW2000"},
    {.Name = "KL_KW2000_Pack5_FormatNibbleBelowFmtTx", .Rx = 8, .Tx = 8, .Row = RowFormatLength,
     .FmtTx = AddressModeFormat, .LenHeaderRx = HeaderFormatLength, .LongestRequest = FormatNibbleBelowTopBit,
     .LongestAnswer = FormatNibbleBelowTopBit, .RequestUnit = "KL_KW2000", .AnswerUnit = "KL_KW2000"},
    {.Name = "KL_KW2000_Pack5_LengthByte", .Rx = 8, .Tx = 8, .Row = RowLengthByte, .FmtTx = AddressModeFormat,
     .LenHeaderRx = HeaderLengthByte, .LongestRequest = LengthByteLongest, .LongestAnswer = LengthByteLongest,
     .RequestUnit = "KL_KW2000", .AnswerUnit = "KL_KW2000"},
    {.Name = "KL_VAG_FormatLength", .Rx = 7, .Tx = 7, .Row = RowFormatLength, .FmtTx = AddressModeFormat,
     .LenHeaderRx = HeaderFormatLength, .LongestRequest = FormatSixBitsLongest,
     .LongestAnswer = FormatSixBitsLongest, .RequestUnit = "KL_VAG", .AnswerUnit = "KL_VAG"},
    {.Name = "KL_VAG_LengthByte", .Rx = 7, .Tx = 7, .Row = RowLengthByte, .FmtTx = AddressModeFormat,
     .LenHeaderRx = HeaderLengthByte, .LongestRequest = LengthByteLongest, .LongestAnswer = LengthByteLongest,
     .RequestUnit = "KL_VAG", .AnswerUnit = "KL_VAG"},
    // No length field: the device's frame bounds the text, header and checksum counted in.
    {.Name = "KL_VAG_NoLengthField", .Rx = 7, .Tx = 7, .Row = RowNoLength,
     .LongestRequest = KrixRxFrameRoom - ThreeByteFormat - KLineChecksumBytes,
     .LongestAnswer = KrixTxFrameMax - ThreeByteFormat - KLineChecksumBytes,
     .RequestUnit = "KL_VAG", .AnswerUnit = "KL_VAG"},
};
// clang-format on
static_assert(KLineAddressAndFormat + LengthByteLongest + 1 + KLineChecksumBytes <= KrixTxFrameMax,
              "a K-line frame with a one-byte length field always fits the device's frame");

const Family& FamilyNamed(std::string_view name) {
    const auto* f = std::find_if(std::begin(Families), std::end(Families), [&](const Family& c) { return c.Name == name; });
    if (f == std::end(Families)) throw std::logic_error("no family " + std::string(name));
    return *f;
}

MessageRules RulesOf(const Family& f) {
    constexpr std::int32_t System = 0;
    constexpr std::int32_t UnknownRule = 1;
    const ProtocolChoice choice = SelectProtocolValues(f.Mode, System, UnknownRule, f.Rx, f.Pack, f.Tx);
    TCodecContext codec;
    codec.Protocol = BuildProtocolStructure(f.Row);
    codec.Fmt_Tx = f.FmtTx;
    codec.Len_Header_Rx = f.LenHeaderRx;
    return MessageRules(choice, codec);
}

// A message of the most bytes any case needs, beginning with first, in the file form ("620001...")
// and the display form ("62 00 01 ..."); the message of n bytes is the beginning of either.
struct MessageTexts {
    MessageTexts(std::uint8_t first, std::int32_t most) {
        static constexpr char Digits[] = "0123456789abcdef";
        for (std::int32_t i = 0; i < most; ++i) {
            const auto b = static_cast<std::uint8_t>(i == 0 ? first : i);
            const std::string byte{Digits[b >> 4], Digits[b & 0x0F]};
            File += byte;
            if (i > 0) Display += ' ';
            Display += byte;
        }
    }
    std::string_view FileForm(std::int32_t n) const { return std::string_view(File).substr(0, 2 * n); }
    std::string_view DisplayForm(std::int32_t n) const { return std::string_view(Display).substr(0, 3 * n - 1); }
    std::string File;
    std::string Display;
};

class FamilyRulesTest : public ::testing::TestWithParam<Family> {
protected:
    const Family& f = GetParam();
    const MessageRules rules = RulesOf(f);
    const MessageTexts requests{f.RequestFirst, std::max(f.LongestRequest, f.LongestAnswer) + 1};
    const MessageTexts answers{f.AnswerFirst, std::max(f.LongestRequest, f.LongestAnswer) + 1};
};

} // namespace

TEST_P(FamilyRulesTest, LongestRequestAndAnswer) {
    EXPECT_EQ(rules.LongestRequest(f.RequestFirst), f.LongestRequest);
    EXPECT_EQ(rules.LongestAnswer(f.AnswerFirst, f.AnswerType), f.LongestAnswer);
    // Up to a length asked for (the unknown-request rules' default length).
    EXPECT_EQ(rules.LongestAnswer(f.AnswerFirst, f.AnswerType, f.LongestAnswer + 1), f.LongestAnswer);
    EXPECT_EQ(rules.LongestAnswer(f.AnswerFirst, f.AnswerType, 1), 1);
}

// The store, the load and the editors see texts in either form: blanks never count as bytes.
TEST_P(FamilyRulesTest, TheLongestPassesAndOneByteMoreIsRefusedNamingTheUnit) {
    for (const bool display : {false, true}) {
        SCOPED_TRACE(display ? "display form" : "file form");
        const auto request = [&](std::int32_t n) { return display ? requests.DisplayForm(n) : requests.FileForm(n); };
        const auto answer = [&](std::int32_t n) { return display ? answers.DisplayForm(n) : answers.FileForm(n); };

        EXPECT_FALSE(rules.CheckRequest(request(f.LongestRequest)));
        const MessageFault longRequest = rules.CheckRequest(request(f.LongestRequest + 1));
        EXPECT_EQ(longRequest.What, MessageFault::Kind::TooLong);
        EXPECT_EQ(longRequest.Bytes, f.LongestRequest + 1);
        EXPECT_EQ(longRequest.Longest, f.LongestRequest);
        EXPECT_EQ(longRequest.Carrier, f.RequestUnit);
        EXPECT_EQ(longRequest.Message(true), Overlong("Request", f.LongestRequest + 1, f.RequestUnit, f.LongestRequest));

        EXPECT_FALSE(rules.CheckAnswer(answer(f.LongestAnswer), f.AnswerType));
        const MessageFault longAnswer = rules.CheckAnswer(answer(f.LongestAnswer + 1), f.AnswerType);
        EXPECT_EQ(longAnswer.What, MessageFault::Kind::TooLong);
        EXPECT_EQ(longAnswer.Message(false), Overlong("Answer", f.LongestAnswer + 1, f.AnswerUnit, f.LongestAnswer));
        // What the store shows is the same refusal.
        EXPECT_EQ(rules.AnswerRefusal(std::string(answer(f.LongestAnswer + 1)), f.AnswerType),
                  longAnswer.Message(false));
        EXPECT_EQ(rules.AnswerRefusal(std::string(answer(f.LongestAnswer)), f.AnswerType), "");
    }
}

// Every shorter message is carried too, but for the lengths the unit frames as something else.
TEST_P(FamilyRulesTest, EveryShorterMessagePassesButForTheUnitsGap) {
    for (std::int32_t n = 1; n < f.LongestRequest; ++n)
        ASSERT_FALSE(rules.CheckRequest(requests.FileForm(n))) << n << " bytes";
    const auto [gapFirst, gapLast] = f.AnswerGap;
    for (std::int32_t n = 1; n < f.LongestAnswer; ++n) {
        const bool inGap = n >= gapFirst && n <= gapLast;
        ASSERT_EQ(static_cast<bool>(rules.CheckAnswer(answers.FileForm(n), f.AnswerType)), inGap) << n << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyRulesTest, ::testing::ValuesIn(Families),
                         [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.Name); });

// A CAN_VAG data answer whose length byte reads as a channel message's first byte would leave as
// a channel frame: refused, the message saying the unit cannot frame it (it is not too long).
TEST(VagChannelLengthTest, ADataAnswerWhoseLengthReadsAsAChannelMessageIsRefused) {
    const MessageRules rules = RulesOf(FamilyNamed("CAN_VAG_Data"));
    const MessageTexts answers{ReadDataAnswer, LengthByteLongest};
    for (const std::int32_t n : {VagChannelLengths.first, VagChannelLengths.second}) {
        const MessageFault fault = rules.CheckAnswer(answers.FileForm(n));
        EXPECT_EQ(fault.What, MessageFault::Kind::TooLong) << n;
        EXPECT_EQ(fault.Message(false), "Overlong Answer: " + std::to_string(n) + " bytes, which CAN_VAG cannot frame!");
    }
    EXPECT_FALSE(rules.CheckAnswer(answers.FileForm(VagChannelLengths.first - 1)));
    EXPECT_FALSE(rules.CheckAnswer(answers.FileForm(VagChannelLengths.second + 1)));
    // Asked for a length in the gap, the longest that may go out lies below it.
    EXPECT_EQ(rules.LongestAnswer(ReadDataAnswer, RequestType::Unnamed, VagChannelLengths.second),
              VagChannelLengths.first - 1);
    EXPECT_EQ(rules.LongestAnswer(ReadDataAnswer, RequestType::Unnamed, VagChannelLengths.second + 1),
              VagChannelLengths.second + 1);
    // The request of that length is a data message to the Rx routine, which tells it by its frames.
    const MessageTexts requests{ReadData, LengthByteLongest};
    EXPECT_FALSE(rules.CheckRequest(requests.FileForm(VagChannelLengths.first)));
}

// ---- what no protocol changes -----------------------------------------------------------------

namespace {

struct DigitCase {
    const char* Name;
    const char* Text;
    MessageFault::Kind Kind;
    const char* RequestRefusal; // "" when the text may go in
    const char* AnswerRefusal;
};

void PrintTo(const DigitCase& c, std::ostream* os) { *os << c.Name; }

const DigitCase DigitCases[] = {
    {"FileForm", "22f190", MessageFault::Kind::None, "", ""},
    {"BlanksBetweenBytesAndUpperCase", "22 F1 90", MessageFault::Kind::None, "", ""},
    {"NoHexDigit", "22g190", MessageFault::Kind::NotHex, "Invalid request value! 'g' is not a hex digit!",
     "Invalid answer value! 'g' is not a hex digit!"},
    {"AHexPrefix", "0x22", MessageFault::Kind::NotHex, "Invalid request value! 'x' is not a hex digit!",
     "Invalid answer value! 'x' is not a hex digit!"},
    {"ATabIsNoBlank", "22\tf1", MessageFault::Kind::NotHex, "Invalid request value! '\t' is not a hex digit!",
     "Invalid answer value! '\t' is not a hex digit!"},
    {"HalfAByte", "22f19", MessageFault::Kind::OddDigits, "Invalid request value! Odd number of digits!",
     "Invalid answer value! Odd number of digits!"},
    {"HalfAByteBetweenBlanks", "22 f 90", MessageFault::Kind::OddDigits,
     "Invalid request value! Odd number of digits!", "Invalid answer value! Odd number of digits!"},
};

class DigitRulesTest : public ::testing::TestWithParam<DigitCase> {};

} // namespace

// The same verdict without a protocol and with one.
TEST_P(DigitRulesTest, TheVerdictIsTheSameForEveryProtocol) {
    const DigitCase& c = GetParam();
    for (const MessageRules& rules : {MessageRules(), RulesOf(FamilyNamed("CAN_Standard")), RulesOf(FamilyNamed("KL_KW2000_FormatLength"))}) {
        EXPECT_EQ(MessageRules::CheckDigits(c.Text).What, c.Kind);
        EXPECT_EQ(rules.CheckRequest(c.Text).What, c.Kind);
        EXPECT_EQ(rules.CheckAnswer(c.Text).What, c.Kind);
        EXPECT_EQ(rules.RequestRefusal(c.Text), c.RequestRefusal);
        EXPECT_EQ(rules.AnswerRefusal(c.Text, RequestType::PSI), c.AnswerRefusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, DigitRulesTest, ::testing::ValuesIn(DigitCases),
                         [](const ::testing::TestParamInfo<DigitCase>& info) { return std::string(info.param.Name); });

// A malformed text keeps its fault and its message; one longer than the protocol carries tells
// that too, so that nothing is sized by a text that is refused anyway. Its characters count as
// digits, half a byte as a whole one, blanks not at all.
TEST(MalformedLengthTest, AMalformedTextBeyondTheBoundIsOverlongToo) {
    const MessageRules rules = RulesOf(FamilyNamed("CAN_Standard"));
    const std::string fits(2 * LengthByteLongest - 2, 'a'); // one byte short of the bound
    struct Case {
        const char* name;
        std::string text;
        MessageFault::Kind kind;
        std::int64_t bytes; // 0: within the bound
    } cases[] = {
        {"half a byte at the bound", fits + "a", MessageFault::Kind::OddDigits, 0},
        {"half a byte beyond the bound", fits + "aaa", MessageFault::Kind::OddDigits, LengthByteLongest + 1},
        {"a 'z' at the bound", fits + "az", MessageFault::Kind::NotHex, 0},
        {"a 'z' beyond the bound", "z" + fits + "aaa", MessageFault::Kind::NotHex, LengthByteLongest + 1},
        {"blanks do not count", fits + "a z", MessageFault::Kind::NotHex, 0},
    };
    for (const Case& c : cases) {
        const MessageFault fault = rules.CheckAnswer(c.text);
        EXPECT_EQ(fault.What, c.kind) << c.name;
        EXPECT_EQ(fault.Overlong(), c.bytes != 0) << c.name;
        EXPECT_EQ(fault.Bytes, c.bytes) << c.name;
        EXPECT_EQ(fault.Message(false), MessageRules::CheckDigits(c.text).Message(false)) << c.name;
        if (c.bytes == 0) continue;
        EXPECT_EQ(fault.Range(), std::to_string(c.bytes) + " bytes, but CAN_Standard carries at most 255 bytes!")
            << c.name;
        EXPECT_EQ(rules.CheckRequest(c.text).Range(), fault.Range()) << c.name;
    }
    // Well-formed texts: overlong exactly when too long.
    EXPECT_FALSE(rules.CheckAnswer(fits).Overlong());
    EXPECT_TRUE(rules.CheckAnswer(fits + "aaaa").Overlong());
}

// Without a protocol, the longest message any unit delivers bounds both directions.
TEST(NoProtocolRulesTest, NoMessageIsLongerThanAUnitDelivers) {
    const MessageRules rules;
    EXPECT_EQ(rules.LongestRequest(), TwelveBitLongest);
    EXPECT_EQ(rules.LongestAnswer(), TwelveBitLongest);
    const MessageTexts texts{ReadData, TwelveBitLongest + 1};
    EXPECT_FALSE(rules.CheckAnswer(texts.FileForm(TwelveBitLongest)));
    EXPECT_EQ(rules.CheckRequest(texts.FileForm(TwelveBitLongest + 1)).Message(true),
              "Overlong Request: 4096 bytes, but a message has at most 4095 bytes!");
}

namespace {

struct NameCase {
    const char* Name;
    const char* Text;
    bool Allowed;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.Name; }

const NameCase NameCases[] = {
    {"Plain", "Serial number (VIN)", true},
    {"Empty", "", true},
    {"Utf8", "Fehlerspeicher l\xC3\xB6schen", true}, // bytes above 0x7F are no control characters
    {"LineFeed", "first\nsecond", false},
    {"CarriageReturn", "first\rsecond", false},
    {"LineBreakAtTheEnd", "name\r\n", false},
    // Other control characters stay: a file holds them inside a value, and a text just read from
    // it is never refused.
    {"Tab", "a\tb", true},
    {"Delete", "a\x7F", true},
};

class NameRulesTest : public ::testing::TestWithParam<NameCase> {};

} // namespace

// A value of a simulation file holds no line break: Save could not write such a name back.
TEST_P(NameRulesTest, ANameHoldsNoLineBreak) {
    const NameCase& c = GetParam();
    EXPECT_EQ(MessageRules::NameAllowed(c.Text), c.Allowed);
    EXPECT_EQ(RulesOf(FamilyNamed("CAN_Standard")).NameRefusal(c.Text), c.Allowed ? "" : LineBreakRefusal);
}

INSTANTIATE_TEST_SUITE_P(Names, NameRulesTest, ::testing::ValuesIn(NameCases),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.Name); });
