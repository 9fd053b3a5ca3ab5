/*
 * Measures a simulation file before it loads. Each request, answer and description the loading
 * pass will register is checked for carried length and counted, which gives the limits the
 * engine's request store is made to. SizingPass walks the fixed exchanges, the request entries,
 * the fault-reading entries and the activations in that order, gathering into a 64-bit Tally; it
 * then widens every text limit for the protocol header. AnalizeSimulIni copies the tally out
 * however the run ends. ScaleCounts, StoreBytes and CheckStoreRoom turn the limits into reserved
 * bytes and refuse a store above MaxStoreBytes, while EditGrowth gives the store what it needs to
 * widen its limits later as pages edit.
 */
#include "SizingPass.h"

#include "BusUnit.h"
#include "HexText.h"
#include "IniDocument.h"
#include "SimulationKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace {

// Ties the longest text a simulation may hold to the bus units' message size at compile time.
static_assert(MaxMessageBytes == BusMaxMessageBytes, "a simulation's texts must fit the bus units' messages");

constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void OutOfRange(const std::string& section, const std::string& key, const std::string& what) {
    throw SimulationOutOfRange("[" + section + "] " + key + " is out of range: " + what);
}

// A request or answer longer than the protocol carries, malformed or not: the loading pass
// refuses a malformed one only after the store has been made to its measure.
void RequireCarried(const MessageFault& fault, const std::string& section, const std::string& key) {
    // Only an overlong text stops the pass here, as an out-of-range error; other faults are left
    // to the loading pass.
    if (fault.Overlong()) OutOfRange(section, key, fault.Range());
}

std::int32_t Saturated(std::int64_t value) {
    // A negative value becomes 0, and a sum above the 32-bit maximum stops at it: 3000000000
    // becomes 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, Int32Max));
}

// The counts while they are gathered: 64-bit, so no sum of a large file can wrap.
struct Tally {
    std::int64_t MaxReqLen = 0, MaxAnsLen = 0, MaxDescrLen = 0, ActAnsMaxCount = 0, ActMaxCount = 0,
                 MaxReqCount = 0, MultiAnswerNum = 0;

    // Keeps the longest length seen, in characters of the text as read.
    static void Measure(std::int64_t& count, const std::string& text) {
        count = std::max<std::int64_t>(count, static_cast<std::int64_t>(text.size()));
    }
    // MultiAnswerNum is the largest answer count of any one entry or column, not a sum.
    void Answers(std::int64_t n) { MultiAnswerNum = std::max(MultiAnswerNum, n); }

    void Into(TStoreLimits& c) const {
        c.MaxReqLen = Saturated(MaxReqLen);
        c.MaxAnsLen = Saturated(MaxAnsLen);
        c.MaxDescrLen = Saturated(MaxDescrLen);
        c.ActAnsMaxCount = Saturated(ActAnsMaxCount);
        c.ActMaxCount = Saturated(ActMaxCount);
        c.MaxReqCount = Saturated(MaxReqCount);
        c.MultiAnswerNum = Saturated(MultiAnswerNum);
    }
};

// Reads the file once in Run and leaves its counts in t. It holds references to the file, the
// rules and the pump, so it must not outlive them.
class SizingPass {
public:
    SizingPass(const TCustomIniFile& file, const MessageRules& rules, const std::function<void()>& pump)
        : file_(file), rules_(rules), pump_(pump) {}

    void Run() {
        const std::int32_t requests = ExistingRequestCount(file_);
        // Starts from the request entries that exist. Each fixed exchange, fault-reading entry and
        // activation-step repetition then adds to this count.
        t.MaxReqCount = requests;
        FixedExchanges();
        RequestEntries(requests);
        FaultReadingEntries();
        Activations();
        HeaderRoom();
    }

    Tally t;

private:
    std::string Read(const std::string& section, const char* key, const std::string& def = "") const {
        return file_.ReadString(section, key, def);
    }
    // An empty pump is skipped. It is called once per entry, per lettered answer and per
    // activation step, so the caller gets control throughout a large file.
    void Pump() const {
        if (pump_) pump_();
    }
    // A request or an answer measured, after it is found to be carried.
    void MeasureRequest(const std::string& text, const std::string& section, const std::string& key) {
        RequireCarried(rules_.CheckRequest(text), section, key);
        Tally::Measure(t.MaxReqLen, text);
    }
    void MeasureAnswer(const std::string& text, std::uint8_t type, const std::string& section,
                       const std::string& key) {
        RequireCarried(rules_.CheckAnswer(text, type), section, key);
        Tally::Measure(t.MaxAnsLen, text);
    }
    std::string ReadHex(const std::string& section, const std::string& key) const {
        // Reads without lowering: case does not change a length.
        return ReadHexValue(file_, section, key, false);
    }
    void Exchange(const std::string& section, const char* requestKey, const char* answerKey, std::uint8_t type,
                  const std::string& description) {
        MeasureRequest(ReadHex(section, requestKey), section, requestKey);
        MeasureAnswer(ReadHex(section, answerKey), type, section, answerKey);
        Tally::Measure(t.MaxDescrLen, description);
        // Each fixed exchange is one entry with one answer.
        t.Answers(1);
        t.MaxReqCount += 1;
    }
    void ByteDescriptions(const std::string& section, const std::string& answer) {
        // Reads one BYTE<k> description per answer byte: a 6-digit answer reads BYTE1 to BYTE3,
        // and an odd trailing digit gets none.
        for (std::size_t k = 1; k <= answer.size() / 2; ++k)
            Tally::Measure(t.MaxDescrLen, Read(section, SimKeys::ByteKey(static_cast<int>(k)).c_str()));
    }

    void FixedExchanges() {
        using namespace SimKeys;
        Exchange(Protocol, ActivationRequest, ActivationAnswer, RequestType::EcuActivation, EcuActivationDescription);
        Exchange(EndCommunication, Request, Answer, RequestType::EndCommunication,
                 Read(EndCommunication, Description, EndCommunicationDefault));
        Exchange(TesterPresent, Request, Answer, RequestType::TesterPresent,
                 Read(TesterPresent, Description, TesterPresentDefault));
    }

    void RequestEntries(std::int32_t n) {
        using namespace SimKeys;
        for (int i = 1; i <= n; ++i) {
            Pump();
            const std::string section = RequestSection(i);
            const std::string answerSection = AnswerSection(i);
            // The request is read lowered because RequestDescription builds the default
            // description from this same text.
            const std::string request = ReadHexValue(file_, section, Request);
            const std::string answer = ReadHex(answerSection, Answer);
            MeasureRequest(request, section, Request);
            MeasureAnswer(answer, RequestType::PSI, answerSection, Answer);
            Tally::Measure(t.MaxDescrLen, RequestDescription(file_, i, request));
            ByteDescriptions(answerSection, answer);
            std::int64_t answers = 1;
            // Only "Y" exactly turns on lettered answers. They run from A to Z and stop at the
            // first empty one, so answers in ANSWER1, ANSWER1A and ANSWER1B count 3.
            if (Read(section, MultiAnswer, "N") == MultiAnswerYes) {
                for (int letter = 0; letter < MaxLetteredAnswers; ++letter) {
                    Pump();
                    const std::string lettered = LetteredAnswerSection(i, letter);
                    const std::string next = ReadHex(lettered, Answer);
                    if (next.empty()) break;
                    MeasureAnswer(next, RequestType::PSI, lettered, Answer);
                    ByteDescriptions(lettered, next);
                    ++answers;
                }
            }
            t.Answers(answers);
        }
    }

    void FaultReadingEntries() {
        using namespace SimKeys;
        // Fault entries have no count. They run ERROR_1, ERROR_2, ... while the column-0 section
        // exists, and the request and description are read from that section alone.
        for (int n = 1; file_.SectionExists(FaultSection(n, 0)); ++n) {
            Pump();
            const std::string section = FaultSection(n, 0);
            MeasureRequest(ReadHex(section, Request), section, Request);
            Tally::Measure(t.MaxDescrLen, Read(section, Description, FaultDescriptionPrefix + std::to_string(n)));
            for (int c = 0; c < FaultColumnCount; ++c) {
                const std::string column = FaultSection(n, c);
                const TStringList answers = FaultColumnAnswers(file_, column, false);
                for (std::size_t k = 0; k < answers.size(); ++k)
                    MeasureAnswer(answers[k], RequestType::FaultReading, column,
                                  FaultAnswerKey(static_cast<int>(k + 1)));
                // Each column is its own answer list, so an entry's answer count is its longest
                // column.
                t.Answers(static_cast<std::int64_t>(answers.size()));
            }
            t.MaxReqCount += 1;
        }
    }

    void Activations() {
        using namespace SimKeys;
        // Sections that share a description become one engine activation, so their step counts add
        // up under that name.
        std::map<std::string, std::int64_t> stepsByName; // one engine activation per name
        const std::vector<std::int32_t> numbers = ExistingActivationNumbers(file_);
        t.ActMaxCount = static_cast<std::int64_t>(numbers.size());
        for (const std::int32_t a : numbers) {
            const std::string section = ActivationSection(a);
            // Without a description, the section's own name is the activation's name.
            const std::string name = Read(section, Description, section);
            Tally::Measure(t.MaxDescrLen, name);
            std::int64_t& steps = stepsByName[name];
            for (int j = 1;; ++j) {
                const std::optional<std::string> request = file_.ReadValue(section, StepRequestKey(j));
                if (!request) break;
                Pump();
                // Step requests are stripped of blanks but not lowered.
                MeasureRequest(StripBlanks(*request), section, StepRequestKey(j));
                const TStringList answers = StepAnswers(file_, section, j, false);
                for (std::size_t k = 0; k < answers.size(); ++k)
                    MeasureAnswer(answers[k], RequestType::Activation, section,
                                  StepAnswerKey(j, static_cast<int>(k + 1)));
                t.Answers(static_cast<std::int64_t>(answers.size()));
                Tally::Measure(t.MaxDescrLen, Read(section, StepDescriptionKey(j).c_str(), name));
                // A step repeated 3 times adds 3 requests and 3 steps. One repeated 0 times adds
                // neither, though its texts are still measured and can still fail.
                const std::int32_t r = StepRepetitions(file_, section, j);
                t.MaxReqCount += r;
                steps += r;
                // ActAnsMaxCount ends as the most steps any single name gathers across all its
                // sections.
                t.ActAnsMaxCount = std::max(t.ActAnsMaxCount, steps);
            }
        }
    }

    // A header length as the engine reads it; one beyond a message (or too large to read, which
    // the engine would take as 0) is out of range. A negative one adds no room.
    std::int64_t HeaderLength(const char* key) const {
        using namespace SimKeys;
        const std::optional<std::int32_t> value = ReadIntegerValue(file_, Protocol, key);
        const std::string text = Read(Protocol, key);
        // A value written as an integer that ReadInteger cannot read is refused, as is one above
        // MaxMessageBytes. Text that is no integer at all reads as 0.
        if ((!value && WrittenAsInteger(text)) || (value && *value > MaxMessageBytes))
            OutOfRange(Protocol, std::string(key) + "=" + text,
                       "a header has at most " + std::to_string(MaxMessageBytes) + " bytes!");
        return std::max(0, value.value_or(0));
    }

    void HeaderRoom() {
        using namespace SimKeys;
        const std::int64_t rx = HeaderLength(LenHeaderRx);
        const std::int64_t tx = HeaderLength(LenHeaderTx);
        const std::int64_t h = std::max(rx, tx);
        // Each header byte takes two characters, and the larger of the two header lengths is used.
        // So h=4 adds 8 characters to every text limit.
        t.MaxReqLen += 2 * h;
        t.MaxAnsLen += 2 * h;
        t.MaxDescrLen += 2 * h;
    }

    const TCustomIniFile& file_;
    const MessageRules& rules_;
    const std::function<void()>& pump_;
};

} // namespace

std::string AnalizeSimulIni(const TCustomIniFile& file, TStoreLimits& counts, const MessageRules& rules,
                            const std::function<void()>& pump) {
    // Counts start from None, so a failure before anything is tallied still leaves defined limits.
    counts = TStoreLimits::None();
    SizingPass pass(file, rules, pump);
    try {
        pass.Run();
        pass.t.Into(counts);
        return {};
    } catch (const SimulationOutOfRange&) {
        pass.t.Into(counts);
        throw;
    } catch (const std::exception& e) {
        pass.t.Into(counts);
        return SizingFailurePrefix + ExceptionMessage(e);
    }
}

std::int32_t ScaleCount(std::int32_t count, float memoryInc) {
    // A non-finite factor, or one below 1, counts as 1, so scaling never lowers a limit.
    const double factor = std::isfinite(memoryInc) ? std::max(1.0, static_cast<double>(memoryInc)) : 1.0;
    // One is added before scaling and the result is truncated: count 10 with factor 1.5 gives 16,
    // and count 0 with factor 1 gives 1.
    const double scaled = std::trunc((static_cast<double>(count) + 1.0) * factor);
    // A result at or above the 32-bit maximum stops there, so the cast cannot overflow.
    if (scaled >= static_cast<double>(Int32Max)) return static_cast<std::int32_t>(Int32Max);
    return static_cast<std::int32_t>(scaled);
}

TStoreLimits ScaleCounts(const TStoreLimits& c, float memoryInc) {
    TStoreLimits s;
    s.MaxReqLen = ScaleCount(c.MaxReqLen, memoryInc);
    s.MaxAnsLen = ScaleCount(c.MaxAnsLen, memoryInc);
    s.MaxDescrLen = ScaleCount(c.MaxDescrLen, memoryInc);
    s.ActAnsMaxCount = ScaleCount(c.ActAnsMaxCount, memoryInc);
    s.ActMaxCount = ScaleCount(c.ActMaxCount, memoryInc);
    s.MaxReqCount = ScaleCount(c.MaxReqCount, memoryInc);
    s.MultiAnswerNum = ScaleCount(c.MultiAnswerNum, memoryInc);
    return s;
}

double StoreBytes(const TStoreLimits& l) {
    // What each object of the store reserves (UDStructures.h): texts of their limits, wire texts
    // with the codec's overhead beyond them, an answer's bytes, and the objects themselves.
    constexpr double overhead = 40;   // kFrameOverheadChars
    constexpr double objectBytes = 128;
    // Example with MaxAnsLen 100: 200 + 40 + 70 + 128 gives 438 bytes per answer.
    const double answer = 2.0 * l.MaxAnsLen + overhead + (l.MaxAnsLen + overhead) / 2 + objectBytes;
    const double item = 2.0 * l.MaxReqLen + overhead + l.MaxDescrLen + objectBytes +
                        static_cast<double>(l.MultiAnswerNum) * answer;
    const double requests = static_cast<double>(l.MaxReqCount) * item;
    const double activations =
        static_cast<double>(l.ActMaxCount) * (l.MaxDescrLen + objectBytes + static_cast<double>(l.ActAnsMaxCount) * item);
    return 2 * (requests + activations) + item; // live and edit copies, and the work item
}

void CheckStoreRoom(const TStoreLimits& l) {
    const double bytes = StoreBytes(l);
    // Returns quietly when the store fits. Otherwise it throws SimulationOutOfRange, listing every
    // limit so the message shows which one is large.
    if (bytes <= MaxStoreBytes) return;
    // In whole megabytes; a double, since limits held at their largest value give more than 64 bits hold.
    const auto megabytes = [](double b) {
        char text[64];
        // Prints the floored value with %.0f, giving whole megabytes with no conversion to an
        // integer type.
        std::snprintf(text, sizeof text, "%.0f", std::floor(b / (1024.0 * 1024.0)));
        return std::string(text);
    };
    const auto limit = [](const char* name, std::int32_t value) { return std::string(name) + "=" + std::to_string(value); };
    throw SimulationOutOfRange(
        "The engine's tables for this simulation would take " + megabytes(bytes) + " MB, more than the " +
        megabytes(MaxStoreBytes) + " MB allowed!\n" +
        limit("MaxReqLen", l.MaxReqLen) + " " + limit("MaxAnsLen", l.MaxAnsLen) + " " +
        limit("MaxDescrLen", l.MaxDescrLen) + " " + limit("ActAnsMaxCount", l.ActAnsMaxCount) + " " +
        limit("ActMaxCount", l.ActMaxCount) + " " + limit("MaxReqCount", l.MaxReqCount) + " " +
        limit("MultiAnswerNum", l.MultiAnswerNum) +
        "\nCheck the file's longest texts and its counts, and MemoryInc and MultiAnswerNum of [STRUCTURE_SIZE] in "
        "Default_file/SystemSettings.ini.");
}

TStoreGrowth EditGrowth(const TCustomIniFile& file, float memoryInc, std::int32_t minAnswers) {
    using namespace SimKeys;
    // The header as the sizing pass reads it; one out of range gave the load no room either.
    const auto header = [&](const char* key) {
        const std::optional<std::int32_t> value = ReadIntegerValue(file, Protocol, key);
        // Clamped to 0..MaxMessageBytes where HeaderLength would throw; a negative header gives 0.
        return std::clamp(value.value_or(0), 0, MaxMessageBytes);
    };
    TStoreGrowth growth;
    growth.MemoryInc = memoryInc;
    // Two characters per header byte: the same room HeaderRoom adds at load.
    growth.HeaderChars = 2 * std::max(header(LenHeaderRx), header(LenHeaderTx));
    growth.MinAnswers = minAnswers;
    growth.MaxTextChars = MaxMessageDigits;
    // The store may widen its limits only while the room they take stays within MaxStoreBytes, the
    // same bound CheckStoreRoom applies at load.
    growth.Holds = [](const TStoreLimits& l) { return StoreBytes(l) <= MaxStoreBytes; };
    return growth;
}
