/*
 * Reads a simulation ini file into the engine and into the view the window shows, in one pass that
 * stops at the first refused entry. Run clears the tree, then reads the numbered request entries,
 * the fault-reading entries with their tabs and column choices, the three fixed exchanges and the
 * activation steps, in that order, pumping the host between entries. Values are checked with
 * RequireHex, and each entry is registered with the engine right after its own checks. LoadData
 * turns any exception into one message box and a false result.
 */
#include "LoadingPass.h"

#include "Exception.h"
#include "HexText.h"
#include "IniDocument.h"
#include "MessageRules.h"
#include "SimulationKeys.h"
#include "UDStructures.h"

#include <utility>

namespace {

// A request or an answer with a character that is no hex digit is refused as one with half a
// byte is: it ends the pass, naming where it stands. Half a byte itself is refused by the store
// when the text is registered; one that is not (whole) is refused here.
const std::string& RequireHex(const std::string& text, const std::string& section, const std::string& key,
                              bool whole = false) {
    // A non-hex character is always refused; odd digits are refused only when whole is set.
    // Example: "0a1" passes with whole false and raises naming its section and key with whole
    // true.
    const MessageFault fault = MessageRules::CheckDigits(text);
    const std::string where = "[" + section + "] " + key + " holds ";
    if (fault.What == MessageFault::Kind::NotHex)
        throw Exception(where + "'" + std::string(1, fault.Character) + "', which is not a hex digit!");
    if (whole && fault.What == MessageFault::Kind::OddDigits) throw Exception(where + "an odd number of digits!");
    // The text comes back unchanged, so a caller can check and assign in one expression.
    return text;
}

class LoadingPass {
public:
    // Holds references to all four objects; the pass lives only inside LoadData's call.
    LoadingPass(const TCustomIniFile& file, SimulationRegistrar& engine, LoadingHost& host, SimulationView& view)
        : file_(file), engine_(engine), host_(host), view_(view) {}

    void Run() {
        // The tree is cleared before any read, so a pass that stops part way leaves only the
        // groups read so far.
        view_.Tree.clear();
        host_.Pump();
        RequestEntries();
        FaultReadingEntries();
        // Set to -1 when the file has no fault-reading section, so that no error tab is selected.
        view_.SelectedErrorTab = view_.ErrorTabs.empty() ? -1 : 0;
        // The fixed exchanges come after the request groups but are inserted at the front, so they
        // head the tree.
        FixedExchanges();
        view_.Activations = {1, ReadEntryCount(file_, SimKeys::NActivation), 1};
        Activations();
    }

private:
    // A request or an answer: lower case, blanks between its bytes taken out, hex digits only.
    std::string Hex(const std::string& section, const std::string& key) const {
        return RequireHex(ReadHexValue(file_, section, key), section, key);
    }
    void RequireHexAnswers(const TStringList& answers, const std::string& section, bool whole) const {
        // Answers are named by 1-based keys, so the first list entry is checked under
        // FaultAnswerKey(1).
        for (std::size_t k = 0; k < answers.size(); ++k)
            RequireHex(answers[k], section, SimKeys::FaultAnswerKey(static_cast<int>(k + 1)), whole);
    }

    // BYTE1 to BYTE<k> of the answer's section, k its byte count; missing ones are empty.
    TStringList ByteList(const std::string& section, const std::string& answer) const {
        TStringList bytes;
        // The byte count is the digit count halved and rounded down: a 6-digit answer reads BYTE1
        // to BYTE3.
        for (std::size_t k = 1; k <= answer.size() / 2; ++k)
            bytes.push_back(file_.ReadString(section, SimKeys::ByteKey(static_cast<int>(k)), ""));
        return bytes;
    }

    void RequestEntries() {
        using namespace SimKeys;
        const std::int32_t n = ReadEntryCount(file_, NRequest);
        for (int i = 1; i <= n; ++i) {
            host_.Pump();
            const std::string section = RequestSection(i);
            const std::string answerSection = AnswerSection(i);
            const std::string request = Hex(section, Request);
            const std::string first = Hex(answerSection, Answer);
            const std::string description = RequestDescription(file_, i, request);
            // Both the request and the first answer are required; an empty one ends the whole
            // pass, naming section number i.
            if (request.empty() || first.empty())
                throw Exception("Section [REQUEST" + std::to_string(i) + "] error!!\nAnswer or request not exists!");

            view_.Tree.push_back(RequestGroup{GroupKind::Request, i, description, std::nullopt, {}});
            // This reference to back() stays valid through the iteration, since nothing is pushed
            // onto Tree again until the next one.
            RequestGroup& group = view_.Tree.back();
            group.RequestNode = DividePacket(request);

            TStringList answers{first};
            group.Answers.push_back({DividePacket(first), ByteList(answerSection, first)});
            // Lettered answers are read only when MultiAnswer holds MultiAnswerYes (the default is
            // "N"). At most MaxLetteredAnswers are read, and reading stops at the first empty one,
            // so letters after a gap are lost.
            if (file_.ReadString(section, MultiAnswer, "N") == MultiAnswerYes) {
                for (int letter = 0; letter < MaxLetteredAnswers; ++letter) {
                    host_.Pump();
                    const std::string lettered = LetteredAnswerSection(i, letter);
                    const std::string answer = Hex(lettered, Answer);
                    if (answer.empty()) break;
                    answers.push_back(answer);
                    group.Answers.push_back({DividePacket(answer), ByteList(lettered, answer)});
                }
            }
            // A false result is taken as a duplicate request, and the message asks for the entry
            // to be removed from the file.
            if (!engine_.AddRequest(request, answers, description, -1, RequestType::PSI))
                throw Exception("Request " + request + " in section [REQUEST" + std::to_string(i) +
                                "] already exists!!\nRemove it from ini file!");
        }
    }

    void FaultReadingEntries() {
        using namespace SimKeys;
        view_.ErrorTabs.clear();
        // ColumnChoice starts with one entry of its own and gains one per tab, so tab n's choice
        // sits at index n.
        view_.ColumnChoice.assign(1, NoErrorsColumn);
        // Fault sections are numbered from 1 and read until the first number whose column-0
        // section is missing; sections after a gap are not read.
        for (int n = 1; file_.SectionExists(FaultSection(n, 0)); ++n) {
            host_.Pump();
            view_.ErrorTabs.push_back({n, FaultTabCaption(n)});
            view_.ColumnChoice.push_back(NoErrorsColumn);
            const std::string section = FaultSection(n, 0);
            const std::string request = Hex(section, Request);
            // Without a Description key the caption is the fault prefix followed by n; either way
            // it goes through FoldAsciiCase.
            const std::string description =
                FoldAsciiCase(file_.ReadString(section, Description, FaultDescriptionPrefix + std::to_string(n)));
            const TStringList answers = FaultColumnAnswers(file_, section, true);
            // Every column: the errors page hands any of them to the engine. Only the first is
            // registered now, so the others are held to whole bytes here.
            for (int c = 0; c < FaultColumnCount; ++c)
                RequireHexAnswers(c == 0 ? answers : FaultColumnAnswers(file_, FaultSection(n, c), true),
                                  FaultSection(n, c), c != 0);
            // Only column 0's answers are registered here; the engine refusing them ends the pass.
            if (!engine_.AddRequest(request, answers, description, -1, RequestType::FaultReading))
                throw Exception("Fault Reading request " + request + " not added!");
        }
    }

    // One fixed exchange in a guard of its own. Its root is inserted at the top whatever
    // happens, refused or failed with empty children, so the tree always holds all three.
    void FixedExchange(GroupKind kind, const char* section, const char* requestKey, const char* answerKey,
                       const std::string& description, std::uint8_t type, const char* guard) {
        RequestGroup group{kind, 0, description, std::nullopt, {}};
        try {
            std::string request = Hex(section, requestKey);
            std::string answer = Hex(section, answerKey);
            std::optional<TStringList> bytes;
            // On acceptance each answer byte gets an empty description, so a 4-digit answer gets
            // two. On refusal the request and answer are cleared, so both nodes show empty and
            // Bytes stays unset.
            if (engine_.AddRequest(request, TStringList{answer}, description, -1, type)) {
                bytes = TStringList(answer.size() / 2);
            } else {
                request.clear();
                answer.clear();
            }
            group.RequestNode = DividePacket(request);
            group.Answers = {AnswerNode{DividePacket(answer), std::move(bytes)}};
        } catch (const std::exception& e) {
            host_.ShowMessage(guard + ExceptionMessage(e));
            group.RequestNode = std::string();
            group.Answers = {AnswerNode{}};
        }
        // Each exchange goes to the front, so the last one inserted ends first: TesterPresent,
        // EndCommunication, EcuActivation, then the request groups.
        view_.Tree.insert(view_.Tree.begin(), std::move(group));
        host_.Pump();
    }

    void FixedExchanges() {
        using namespace SimKeys;
        FixedExchange(GroupKind::EcuActivation, Protocol, ActivationRequest, ActivationAnswer, EcuActivationDescription,
                      RequestType::EcuActivation, EcuActivationGuard);
        FixedExchange(GroupKind::EndCommunication, EndCommunication, Request, Answer,
                      file_.ReadString(EndCommunication, Description, EndCommunicationDefault),
                      RequestType::EndCommunication, EndCommunicationGuard);
        FixedExchange(GroupKind::TesterPresent, TesterPresent, Request, Answer,
                      file_.ReadString(TesterPresent, Description, TesterPresentDefault), RequestType::TesterPresent,
                      TesterPresentGuard);
    }

    void Activations() {
        using namespace SimKeys;
        // Steps are read from 1 until the first missing request key. Their answers are checked for
        // hex digits but are not held to whole bytes.
        for (const std::int32_t a : ExistingActivationNumbers(file_)) {
            const std::string section = ActivationSection(a);
            const std::string name = file_.ReadString(section, Description, section);
            for (int j = 1;; ++j) {
                const std::optional<std::string> step = file_.ReadValue(section, StepRequestKey(j));
                if (!step) break;
                const std::string request = RequireHex(FileForm(*step), section, StepRequestKey(j));
                const TStringList answers = StepAnswers(file_, section, j, true);
                for (std::size_t k = 0; k < answers.size(); ++k)
                    RequireHex(answers[k], section, StepAnswerKey(j, static_cast<int>(k + 1)));
                const std::string description = file_.ReadString(section, StepDescriptionKey(j), name);
                // The step is added r times, so an r of zero or less adds nothing.
                const std::int32_t r = StepRepetitions(file_, section, j);
                host_.Pump();
                for (std::int32_t k = 0; k < r; ++k) engine_.AddActivations(name, request, answers, description);
            }
        }
    }

    const TCustomIniFile& file_;
    SimulationRegistrar& engine_;
    LoadingHost& host_;
    SimulationView& view_;
};

} // namespace

// Any exception from the pass, whether a refused entry or a failure from the file or the engine,
// ends it with one box and false. Whatever the engine and the view took before that point stays.
bool LoadData(const TCustomIniFile& file, SimulationRegistrar& engine, LoadingHost& host, SimulationView& view) {
    try {
        LoadingPass(file, engine, host, view).Run();
        return true;
    } catch (const std::exception& e) {
        host.ShowMessage(LoadingFailurePrefix + ExceptionMessage(e) + LoadingFailureSuffix);
        return false;
    }
}
