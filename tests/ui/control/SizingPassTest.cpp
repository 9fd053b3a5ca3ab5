// The sizing pass: what it measures and counts in a simulation file, and the scaling of the
// counts into the engine's limits.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "HexText.h"
#include "IniFile.h"
#include "ProtocolRules.h"
#include "SizingPass.h"

namespace {

// Any protocol: the longest message a unit delivers.
const MessageRules AnyProtocol;

// Loads the text into an in-memory ini file and runs the sizing pass against AnyProtocol. When
// `pumps` is given, each callback the pass makes adds one to it; a null `pumps` leaves the
// callbacks uncounted. An empty failure string is expected. `EXPECT_EQ` rather than `ASSERT` lets
// the counts still return, so the caller's check also reports with its case name.
TStoreLimits Measure(const std::string& text, int* pumps = nullptr) {
    TMemIniFile file;
    file.SetText(text);
    TStoreLimits counts;
    // The lambda captures the pointer by value, so the null check happens on each call. It costs
    // nothing when no counter was asked for.
    const std::string failure = AnalizeSimulIni(file, counts, AnyProtocol, [pumps] {
        if (pumps) ++*pumps;
    });
    EXPECT_EQ(failure, "");
    return counts;
}

// The three fixed exchanges of a file without them: three request slots, one answer each, and
// the longest default description "End Communication".
constexpr int FixedExchanges = 3;
// The number of characters in "End Communication": 3 + 1 + 13 = 17.
constexpr int EndCommunicationLength = 17;

// Builds N consecutive request/answer pairs, so the walk over request numbers never meets a gap.
// Each request is "22" followed by 1000 + i, for example "221001" for i = 1. Each answer is "62",
// and each description is one character, so only the counts vary between callers.
std::string Requests(int n) {
    std::string text = "[NREQUEST]\nN=" + std::to_string(n) + "\n";
    for (int i = 1; i <= n; ++i)
        text += "[REQUEST" + std::to_string(i) + "]\nR=22" + std::to_string(1000 + i) + "\nD=r\n[ANSWER" +
                std::to_string(i) + "]\nA=62\n";
    return text;
}

// Fault entries are numbered in steps of ten (ERROR_10, ERROR_20, …), so n entries form an
// unbroken run. Each has one request, one one-character description and one answer column A_1.
std::string FaultEntries(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "[ERROR_" + std::to_string(i) + "0]\nR=18\nD=f\nA_1=58\n";
    return text;
}

} // namespace

// Compares against a `None()` baseline, so any field the fixture leaves untouched must also match
// `None()` after the pass.
TEST(SizingPassTest, FixtureCountsEverythingTheLoadingPassRegisters) {
    TMemIniFile file(TARVICO_UI_FIXTURES "/simulation/simul1.ini");
    TStoreLimits counts = TStoreLimits::None();
    // Captured by reference, so every callback the pass makes while walking the fixture is counted
    // here.
    int pumps = 0;
    EXPECT_EQ(AnalizeSimulIni(file, counts, AnyProtocol, [&] { ++pumps; }), "");

    TStoreLimits expected = TStoreLimits::None();
    // 8 is the hex character count of that request, not its byte count.
    expected.MaxReqLen = 8;       // 1800FF00
    expected.MaxAnsLen = 24;      // the second answer of the manual column ERROR_1N
    expected.MaxDescrLen = 22;    // BYTE3 of ANSWER1
    expected.ActAnsMaxCount = 5;  // 1 + 3 repetitions + 1
    expected.ActMaxCount = 1;
    expected.MaxReqCount = 3 + FixedExchanges + 2 + 5; // requests, exchanges, fault entries, steps
    expected.MultiAnswerNum = 3;  // REQUEST1
    EXPECT_EQ(counts, expected);
    // One pump per request entry (3), lettered answer tried (A, B, C), fault entry (2) and step (3).
    EXPECT_EQ(pumps, 3 + 3 + 2 + 3);

    // Each limit is (count + 1) × factor, truncated. For example MaxReqLen is (8 + 1) × 1.25 =
    // 11.25, giving 11, and MultiAnswerNum is (3 + 1) × 1.25 = 5 exactly.
    TStoreLimits limits = TStoreLimits::None();
    limits.MaxReqLen = 11;     // (8 + 1) x 1.25 = 11.25
    limits.MaxAnsLen = 31;     // 31.25
    limits.MaxDescrLen = 28;   // 28.75
    limits.ActAnsMaxCount = 7; // 7.5
    limits.ActMaxCount = 2;    // 2.5
    limits.MaxReqCount = 17;   // 17.5
    limits.MultiAnswerNum = 5; // 5
    EXPECT_EQ(ScaleCounts(counts, 1.25f), limits);
}

// Each case is traced through (count + 1) × factor, truncated. "Ten requests…" is 18: (18 + 1) ×
// 1.25 = 23.75, giving 23. The 1.15 case: 20 × 1.15 would be 23, but the float lies just under
// 1.15, so the product falls below 23 and truncates to 22. An empty count still gets a limit of 1.
// Factors under 1 are raised to 1, so 10 becomes 11. Results past 32 bits stay at `INT32_MAX`.
TEST(SizingPassTest, ScalingCases) {
    struct Case {
        const char* name;
        std::int32_t count;
        float memoryInc;
        std::int32_t limit;
    } cases[] = {
        {"6-character request with a 2-byte header", 6 + 2 * 2, 1.25f, 13}, // 13.75
        {"nine answers", 9, 1.25f, 12},                                      // 12.5
        {"ten requests, five fault entries, three exchanges", 10 + 5 + 3, 1.25f, 23},
        {"1.15 as a 32-bit float, just below 23", 19, 1.15f, 22},
        {"empty count", 0, 1.25f, 1},
        {"factor below 1 counts as 1", 10, 0.5f, 11},
        {"negative factor counts as 1", 10, -2.0f, 11},
        {"beyond 32 bits held at the largest value", INT32_MAX - 1, 4.0f, INT32_MAX},
    };
    // `<< c.name` labels a failing row, since all rows share one `EXPECT`.
    for (const Case& c : cases) EXPECT_EQ(ScaleCount(c.count, c.memoryInc), c.limit) << c.name;
}

// One small file per row; each row checks a single field of the counts. For the header row,
// R=3e0001 is 6 characters and the larger header is 2 (Tx 2 beats Rx 1), so 6 + 2 × 2 = 10. For
// the default request description, 16 is the hex character count of that request. For the
// longest-message rows, 4095 bytes is 8190 characters, and a 4095-byte header adds 2 × 4095 to the
// 2 characters of "3e".
TEST(SizingPassTest, MeasuresAndCountsEachKindOfEntry) {
    // Six activation sections with varied spellings. Given the row names, which accept any letter
    // case but no leading zeros, only "activation_7" and "Activation_9" fall in 1..9, so both rows
    // expect 2. The same text is run under a small N and a large N so both ways of finding
    // sections are exercised.
    const std::string oddActivationNames = "[activation_7]\nR1=31\n[Activation_9]\nR1=31\n[ACTIVATION_07]\nR1=31\n"
                                           "[ACTIVATION_0]\nR1=31\n[ACTIVATION_+3]\nR1=31\n[ACTIVATION_x]\nR1=31\n";
    struct Case {
        const char* name;
        std::string text;
        // A pointer-to-member lets one table check a different count in each row.
        std::int32_t TStoreLimits::*field;
        std::int32_t expected;
    } cases[] = {
        {"empty file: the three exchanges", "", &TStoreLimits::MaxReqCount, FixedExchanges},
        {"empty file: default descriptions", "", &TStoreLimits::MaxDescrLen, EndCommunicationLength},
        {"empty file: one answer per exchange", "", &TStoreLimits::MultiAnswerNum, 1},
        {"requests, fault entries and exchanges all take a slot", Requests(10) + FaultEntries(5),
         &TStoreLimits::MaxReqCount, 10 + 5 + FixedExchanges},
        {"request grown by twice the larger header",
         "[PROTOCOL]\nLen_Header_Tx=2\nLEN_HEADER_RX=1\n[TESTER_PRESENT]\nR=3e0001\n", &TStoreLimits::MaxReqLen, 6 + 4},
        {"a negative header grows nothing", "[PROTOCOL]\nLen_Header_Tx=-5\n[TESTER_PRESENT]\nR=3e0001\n",
         &TStoreLimits::MaxReqLen, 6},
        {"default request description", "[NREQUEST]\nN=1\n[REQUEST1]\nR=22f190aabbccddee\n[ANSWER1]\nA=62\n",
         &TStoreLimits::MaxDescrLen, 8 + 16},
        {"fault-reading description default",
         "[END_COMMUNICATION]\nD=e\n[ERROR_10]\nR=18\n[ERROR_20]\nR=18\n[ERROR_30]\nR=18\n[ERROR_40]\nR=18\n[ERROR_50]\nR=18\n"
         "[ERROR_60]\nR=18\n[ERROR_70]\nR=18\n[ERROR_80]\nR=18\n[ERROR_90]\nR=18\n[ERROR_100]\nR=18\n",
         &TStoreLimits::MaxDescrLen, 16}, // "Fault reading_10"
        {"fault entries stop at the first missing one", "[ERROR_10]\nR=18\n[ERROR_20]\nR=18\n[ERROR_40]\nR=18\n",
         &TStoreLimits::MaxReqCount, 2 + FixedExchanges},
        {"every answer column counts, the manual one too",
         "[ERROR_10]\nR=18\nA_1=58\n[ERROR_1N]\nA_1=58\nA_2=58\nA_3=58\nA_4=58\nA_5=58\nA_6=58\nA_7=58\nA_8=58\nA_9=58\n",
         &TStoreLimits::MultiAnswerNum, 9},
        {"manual column answers are measured", "[ERROR_10]\nR=18\n[ERROR_1N]\nA_1=5801020304050607\n",
         &TStoreLimits::MaxAnsLen, 16},
        {"lettered answers stop at the first empty one",
         "[NREQUEST]\nN=1\n[REQUEST1]\nR=21\nMA=Y\n[ANSWER1]\nA=61\n[ANSWER1A]\nA=\n[ANSWER1B]\nA=61\n",
         &TStoreLimits::MultiAnswerNum, 1},
        {"MA in lower case means one answer",
         "[NREQUEST]\nN=1\n[REQUEST1]\nR=21\nMA=y\n[ANSWER1]\nA=61\n[ANSWER1A]\nA=61\n", &TStoreLimits::MultiAnswerNum, 1},
        {"byte descriptions of lettered answers",
         "[NREQUEST]\nN=1\n[REQUEST1]\nR=21\nD=x\nMA=Y\n[ANSWER1]\nA=61\n[ANSWER1A]\nA=6101\nBYTE2=twenty-five characters...\n",
         &TStoreLimits::MaxDescrLen, 25},
        {"a byte description beyond the answer's bytes is not read",
         "[NREQUEST]\nN=1\n[REQUEST1]\nR=21\nD=x\n[ANSWER1]\nA=61\nBYTE2=twenty-five characters...\n",
         &TStoreLimits::MaxDescrLen, EndCommunicationLength},
        {"a count beyond the file's sections", "[NREQUEST]\nN=1000000\n[REQUEST1]\nR=21\n[ANSWER1]\nA=61\n",
         &TStoreLimits::MaxReqCount, 1 + FixedExchanges}, // the entries that exist
        {"request entries end at the first missing section",
         "[NREQUEST]\nN=3\n[REQUEST1]\nR=21\n[ANSWER1]\nA=61\n[REQUEST3]\nR=23\n[ANSWER3]\nA=63\n",
         &TStoreLimits::MaxReqCount, 1 + FixedExchanges},
        {"a negative count is none", "[NREQUEST]\nN=-4\n", &TStoreLimits::MaxReqCount, FixedExchanges},
        {"activations count the sections that exist", "[NACTIVATION]\nN=1000000\n[ACTIVATION_2]\nR1=31\n",
         &TStoreLimits::ActMaxCount, 1},
        {"an activation section beyond N is not read", "[NACTIVATION]\nN=1\n[ACTIVATION_1]\nR1=31\n[ACTIVATION_2]\nR1=31\n",
         &TStoreLimits::ActMaxCount, 1},
        {"one section in two letter cases is one activation",
         "[NACTIVATION]\nN=9\n[ACTIVATION_7]\nR1=31\n[activation_7]\nR1=31\n", &TStoreLimits::ActMaxCount, 1},
        // Small counts are asked number by number, large ones looked for in the list of sections.
        {"activation numbers in any letter case, without leading zeros (small count)",
         "[NACTIVATION]\nN=9\n" + oddActivationNames, &TStoreLimits::ActMaxCount, 2},
        {"activation numbers in any letter case, without leading zeros (large count)",
         "[NACTIVATION]\nN=100000\n" + oddActivationNames, &TStoreLimits::ActMaxCount, 2},
        {"a header of the longest message", "[PROTOCOL]\nLen_Header_Rx=4095\n[TESTER_PRESENT]\nR=3e\n",
         &TStoreLimits::MaxReqLen, 2 + 2 * 4095},
        {"a request of the longest message", "[TESTER_PRESENT]\nR=" + std::string(2 * 4095, 'a') + "\n",
         &TStoreLimits::MaxReqLen, 2 * 4095},
    };
    // `Measure` also requires each text to load without a failure string.
    for (const Case& c : cases) EXPECT_EQ(Measure(c.text).*c.field, c.expected) << c.name;
}

// Twenty-seven lettered answers, A through Z plus one more. Only the 26 letters are counted after
// the plain answer, giving 1 + 26.
TEST(SizingPassTest, LetteredAnswersEndAtZ) {
    std::string text = "[NREQUEST]\nN=1\n[REQUEST1]\nR=21\nMA=Y\n[ANSWER1]\nA=61\n";
    // `'Z' + 1` is the character after Z, here '['. It creates a section ANSWER1[ just past the
    // alphabet, which must not be counted.
    for (char letter = 'A'; letter <= 'Z' + 1; ++letter) text += std::string("[ANSWER1") + letter + "]\nA=61\n";
    EXPECT_EQ(Measure(text).MultiAnswerNum, 1 + 26);
}

// Step 2's repetition count is clamped before it counts: no line gives 1, 25 is held at 20, and 0
// or negative gives 0. Steps 1 and 3 add one each. So "=3" gives ActAnsMaxCount 1 + 3 + 1 = 5 and
// MaxReqCount 3 + 5 = 8.
TEST(SizingPassTest, RepetitionsAreClampedBeforeTheyCount) {
    struct Case {
        const char* repetition; // Repetition_Number2 line, or empty
        std::int32_t stepsCounted; // of step 2
    } cases[] = {{"", 1}, {"Repetition_Number2=3", 3}, {"Repetition_Number2=25", 20},
                 {"Repetition_Number2=0", 0}, {"Repetition_Number2=-7", 0}};
    for (const Case& c : cases) {
        // With no repetition line, this inserts only a blank line, so step 3 still follows step 2.
        const std::string text = "[NACTIVATION]\nN=1\n[ACTIVATION_1]\nD=A\nR1=31\nR2=32\n" + std::string(c.repetition) +
                                 "\nR3=33\n";
        const TStoreLimits counts = Measure(text);
        EXPECT_EQ(counts.ActAnsMaxCount, 1 + c.stepsCounted + 1) << c.repetition;
        EXPECT_EQ(counts.MaxReqCount, FixedExchanges + 1 + c.stepsCounted + 1) << c.repetition;
    }
}

// The two "Pump" sections merge. The first has 2 steps; the second has 1 step plus step 2 repeated
// twice, which is 3. ActAnsMaxCount is the larger per-name total, 5 against Lamp's 1. MaxReqCount
// adds every step of all three sections, 2 + 1 + 3 = 6.
TEST(SizingPassTest, ActivationsOfOneNameAreOneActivation) {
    const std::string text =
        "[NACTIVATION]\nN=3\n"
        "[ACTIVATION_1]\nD=Pump\nR1=31\nR2=32\n"
        "[ACTIVATION_2]\nD=Lamp\nR1=41\n"
        "[ACTIVATION_3]\nD=Pump\nR1=33\nR2=34\nRepetition_Number2=2\n";
    const TStoreLimits counts = Measure(text);
    EXPECT_EQ(counts.ActAnsMaxCount, 2 + 3); // both Pump sections feed one engine activation
    EXPECT_EQ(counts.MultiAnswerNum, 1);     // A<j>_1 is always taken
    EXPECT_EQ(counts.MaxReqCount, FixedExchanges + 6);
}

// Small files that ask for tables without end: the counts are those of what the file holds.
TEST(SizingPassTest, HostileCountsSizeOnlyWhatExists) {
    // Each row declares a huge N but holds at most one section. The counts must reflect only what
    // exists, and the pass must not call back once per declared number.
    struct Case {
        const char* name;
        std::string text;
        std::int32_t actMaxCount, actAnsMaxCount, maxReqCount;
    } cases[] = {
        {"the largest count with its one section", "[NACTIVATION]\nN=2147483647\n[ACTIVATION_2147483647]\nR1=31\n", 1, 1,
         1 + FixedExchanges},
        {"a large count with one section of 20 repeated steps",
         "[NACTIVATION]\nN=100000\n[ACTIVATION_100000]\nR1=31\nRepetition_Number1=20\n", 1, 20, 20 + FixedExchanges},
        {"a large request count with no request", "[NREQUEST]\nN=2147483647\n[ANSWER1]\nA=61\n", 0, 0, FixedExchanges},
    };
    for (const Case& c : cases) {
        int pumps = 0;
        const TStoreLimits counts = Measure(c.text, &pumps);
        EXPECT_EQ(counts.ActMaxCount, c.actMaxCount) << c.name;
        EXPECT_EQ(counts.ActAnsMaxCount, c.actAnsMaxCount) << c.name;
        EXPECT_EQ(counts.MaxReqCount, c.maxReqCount) << c.name;
        EXPECT_LE(pumps, 1) << c.name; // one step at most: nothing walks the numbers up to N
        // Even after scaling by 1.25, the tables sized from these counts stay under 1024 × 1024 as
        // `StoreBytes` reports them.
        EXPECT_LT(StoreBytes(ScaleCounts(counts, 1.25f)), 1024.0 * 1024.0) << c.name;
    }
}

// A message holds at most 4095 bytes, which is 8190 hex characters. `tooLong` is 8192 characters,
// which is 4096 bytes. One extra character rounds up to a whole byte: 8193 characters is 4097
// bytes. Header errors quote the value as written, even when it overflows 32 bits or is in
// hexadecimal. They also name the key in its canonical spelling, whatever case the file used.
TEST(SizingPassTest, SizesBeyondAMessageNameTheirKey) {
    // Two characters past the longest message, so every row exceeds the bound by exactly one byte
    // unless it adds more.
    const std::string tooLong(2 * 4095 + 2, 'a');
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"a header of 2^30 bytes", "[PROTOCOL]\nLen_Header_Rx=1073741824\n",
         "[PROTOCOL] Len_Header_Rx=1073741824 is out of range: a header has at most 4095 bytes!"},
        {"the answer header, spelled in capitals", "[PROTOCOL]\nLEN_HEADER_TX=4096\n",
         "[PROTOCOL] Len_Header_Tx=4096 is out of range: a header has at most 4095 bytes!"},
        {"a header that does not fit 32 bits", "[PROTOCOL]\nLen_Header_Rx=99999999999\n",
         "[PROTOCOL] Len_Header_Rx=99999999999 is out of range: a header has at most 4095 bytes!"},
        {"a hexadecimal header", "[PROTOCOL]\nLen_Header_Rx=0x10000\n",
         "[PROTOCOL] Len_Header_Rx=0x10000 is out of range: a header has at most 4095 bytes!"},
        {"an answer", "[NREQUEST]\nN=1\n[REQUEST1]\nR=21\n[ANSWER1]\nA=" + tooLong + "\n",
         "[ANSWER1] A is out of range: 4096 bytes, but a message has at most 4095 bytes!"},
        {"a lettered answer", "[NREQUEST]\nN=1\n[REQUEST1]\nR=21\nMA=Y\n[ANSWER1]\nA=61\n[ANSWER1A]\nA=" + tooLong + "\n",
         "[ANSWER1A] A is out of range: 4096 bytes, but a message has at most 4095 bytes!"},
        {"a fault-reading answer", "[ERROR_10]\nR=18\n[ERROR_12]\nA_1=58\nA_2=" + tooLong + "\n",
         "[ERROR_12] A_2 is out of range: 4096 bytes, but a message has at most 4095 bytes!"},
        {"a step request", "[NACTIVATION]\nN=1\n[ACTIVATION_1]\nR1=31\nR2=" + tooLong + "\n",
         "[ACTIVATION_1] R2 is out of range: 4096 bytes, but a message has at most 4095 bytes!"},
        {"a step answer", "[NACTIVATION]\nN=1\n[ACTIVATION_1]\nR1=31\nA1_1=71\nA1_2=" + tooLong + "\n",
         "[ACTIVATION_1] A1_2 is out of range: 4096 bytes, but a message has at most 4095 bytes!"},
        {"the ECU activation", "[PROTOCOL]\nACTIVATION_ANSWER=" + tooLong + "\n",
         "[PROTOCOL] ACTIVATION_ANSWER is out of range: 4096 bytes, but a message has at most 4095 bytes!"},
        // What else is wrong with a text does not keep it from being measured against the bound:
        // half a byte counts whole, a character that is no hex digit as a digit.
        {"an odd fault-reading answer", "[ERROR_10]\nR=18\n[ERROR_12]\nA_1=58\nA_2=" + tooLong + "a\n",
         "[ERROR_12] A_2 is out of range: 4097 bytes, but a message has at most 4095 bytes!"},
        {"an answer with a 'z'", "[NREQUEST]\nN=1\n[REQUEST1]\nR=21\n[ANSWER1]\nA=z" + tooLong + "\n",
         "[ANSWER1] A is out of range: 4097 bytes, but a message has at most 4095 bytes!"},
        {"an odd step request with a 'z'", "[NACTIVATION]\nN=1\n[ACTIVATION_1]\nR1=" + tooLong + "z\n",
         "[ACTIVATION_1] R1 is out of range: 4097 bytes, but a message has at most 4095 bytes!"},
    };
    // Every row must throw `SimulationOutOfRange`. The `ADD_FAILURE` after the call is reached
    // only if the pass returns normally.
    for (const Case& c : cases) {
        TMemIniFile file;
        file.SetText(c.text);
        TStoreLimits counts = TStoreLimits::None();
        try {
            // The return value is ignored, because only the exception matters here. The counts
            // filled in before the throw are then checked against the bound below.
            AnalizeSimulIni(file, counts, AnyProtocol);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const SimulationOutOfRange& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
        }
        // The counts stay within what a message allows.
        EXPECT_LE(counts.MaxReqLen, 2 * 4095) << c.name;
        EXPECT_LE(counts.MaxAnsLen, 2 * 4095) << c.name;
    }
    // A negative header adds no room and is no failure (files with one load today).
    EXPECT_EQ(Measure("[PROTOCOL]\nLen_Header_Rx=-1\nLen_Header_Tx=text\n").MaxReqLen, 0);
}

// Under a protocol the bound is what it carries: CAN_Standard's first frame announces the one
// length byte of pack pair 1. The message names the section, the key, the length and the bound.
TEST(SizingPassTest, MessagesLongerThanTheProtocolCarriesNameTheirKey) {
    // Under CAN_Standard the bound is 255 bytes. `longest` is 510 characters, exactly at the
    // bound. `oneMore` is 512 characters, which is 256 bytes. The requests, answers, fault-reading
    // answers and step answers are each checked in turn.
    const MessageRules rules = CanStandardRules();
    const std::string longest(2 * 255, 'a');
    const std::string oneMore = longest + "aa";
    struct Case {
        std::string text;
        std::string message; // empty: measured
    } cases[] = {
        {"[NREQUEST]\nN=1\n[REQUEST1]\nR=21\n[ANSWER1]\nA=" + longest + "\n", ""},
        {"[NREQUEST]\nN=1\n[REQUEST1]\nR=21\n[ANSWER1]\nA=" + oneMore + "\n",
         "[ANSWER1] A is out of range: 256 bytes, but CAN_Standard carries at most 255 bytes!"},
        {"[NREQUEST]\nN=1\n[REQUEST1]\nR=" + oneMore + "\n[ANSWER1]\nA=61\n",
         "[REQUEST1] R is out of range: 256 bytes, but CAN_Standard carries at most 255 bytes!"},
        {"[ERROR_10]\nR=18\nA_1=58\n[ERROR_1N]\nA_1=" + oneMore + "\n",
         "[ERROR_1N] A_1 is out of range: 256 bytes, but CAN_Standard carries at most 255 bytes!"},
        {"[NACTIVATION]\nN=1\n[ACTIVATION_1]\nR1=31\nA1_1=" + oneMore + "\n",
         "[ACTIVATION_1] A1_1 is out of range: 256 bytes, but CAN_Standard carries at most 255 bytes!"},
        // Blanks between bytes do not count.
        {"[TESTER_PRESENT]\nR=3e 00\nA=" + DividePacket(longest) + "\n", ""},
    };
    for (const Case& c : cases) {
        TMemIniFile file;
        file.SetText(c.text);
        TStoreLimits counts;
        // A row with no message must load without failure and must measure the answer at exactly
        // 510 characters. This shows the bound itself is accepted.
        if (c.message.empty()) {
            EXPECT_EQ(AnalizeSimulIni(file, counts, rules), "");
            EXPECT_EQ(counts.MaxAnsLen, 2 * 255);
            continue;
        }
        try {
            AnalizeSimulIni(file, counts, rules);
            // Reached only when the pass accepted a message one byte past the protocol's bound.
            ADD_FAILURE() << c.message << ": no failure";
        } catch (const SimulationOutOfRange& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// The fixture's scaled limits must fit. Then three fields, each within its own bound, are raised
// together until their product does not fit.
TEST(SizingPassTest, TablesBeyondTheStoresRoomAreRefused) {
    TMemIniFile fixture(TARVICO_UI_FIXTURES "/simulation/simul1.ini");
    TStoreLimits counts = TStoreLimits::None();
    // `ASSERT` stops here, because limits scaled from a failed pass would make the checks below
    // meaningless.
    ASSERT_EQ(AnalizeSimulIni(fixture, counts, AnyProtocol), "");
    const TStoreLimits limits = ScaleCounts(counts, 1.25f);
    EXPECT_LT(StoreBytes(limits), 1024.0 * 1024.0);
    EXPECT_NO_THROW(CheckStoreRoom(limits));

    // Sizes each within its bound whose product is not: every one of many entries with many
    // answers of the longest message.
    TStoreLimits large = limits;
    // 8190 characters × 2000 answers × 2000 entries is about 3.3 × 10^10. That product is what
    // pushes the total over the allowed room.
    large.MaxAnsLen = 2 * 4095;
    large.MultiAnswerNum = 2000;
    large.MaxReqCount = 2000;
    try {
        CheckStoreRoom(large);
        ADD_FAILURE() << "no failure";
    } catch (const SimulationOutOfRange& e) {
        // `rfind` with start 0 checks that the message begins with this text. The further checks
        // require the total in MB, the bound, the offending field with its value, and a mention of
        // the MemoryInc setting.
        EXPECT_EQ(e.Message().rfind("The engine's tables for this simulation would take ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(" MB, more than the 1024 MB allowed!"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("MultiAnswerNum=2000"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("MemoryInc"), std::string::npos) << e.Message();
    }
    // A settings factor beyond reason gives every limit its largest value.
    EXPECT_THROW(CheckStoreRoom(ScaleCounts(counts, 1e30f)), SimulationOutOfRange);
}
