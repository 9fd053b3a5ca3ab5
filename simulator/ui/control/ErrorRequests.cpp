/*
 * Keeps one fault-reading request's page in step with both the simulation file object and the
 * engine. ReadErrorPage and WriteErrorPage move an ErrorPage between the file's sections and
 * memory. The editor keeps two copies: page_, which follows every keystroke, and accepted_, which
 * holds the last value each cell, column or description was taken in and is what a refused edit
 * reverts to. Tab changes store the page being left before reading the next. Cell edits and column
 * selection go through Apply, which runs the rules first and only then updates or adds the
 * engine's entry, recording the column choice per request number in the view.
 */
#include "ErrorRequests.h"

#include "EditorChecks.h"
#include "Exception.h"
#include "HexText.h"
#include "SimulationKeys.h"
#include "UDStructures.h"

#include <algorithm>

namespace {

// True when WholeBytes refuses the text; requests and cells use it to tell "still being typed"
// from a value that can go further.
bool Odd(const std::string& text) { return !WholeBytes(text); }

// Indexes the header table directly; every caller passes a column it has already bounded or taken
// from a loop over AnswerColumnCount.
const char* Header(int column) { return AnswerColumnHeaders[static_cast<std::size_t>(column)]; }

// For example, the reason, then "\"<header of column 2>\" row 3 not stored: 5 8 0", keeping the
// cell as typed so the operator sees what was left out.
std::string HeldBackMessage(const std::string& why, int column, int row, const std::string& cell) {
    return why + " \"" + Header(column) + "\" row " + std::to_string(row) + " not stored: " + cell;
}

} // namespace

// With column 2 and answering 0, this names both headers, so the operator learns which column
// still answers.
std::string NoAnswerRefusal(int column, int answering) {
    return std::string("\"") + Header(column) + "\" has no answer: the engine goes on answering with \"" +
           Header(answering) + "\".";
}

// Prefix, then each answer in display form, with the separator only between answers. An empty list
// gives the bare prefix, but EngineAnswer never passes one.
std::string EngineAnswersLine(const TStringList& answers) {
    std::string line = EngineAnswersPrefix;
    for (std::size_t a = 0; a < answers.size(); ++a)
        line += (a == 0 ? "" : EngineAnswerSeparator) + DividePacket(answers[a]);
    return line;
}

// A negative row count becomes zero, giving columns with no cells. Every column gets the same
// length, which the index arithmetic elsewhere relies on.
ErrorPage EmptyErrorPage(int rows) {
    ErrorPage page;
    for (TStringList& column : page.Columns) column.assign(static_cast<std::size_t>(std::max(rows, 0)), "");
    return page;
}

// Column 0's section also holds the description and request. Each column c is read from its own
// section, FaultSection(n, c).
ErrorPage ReadErrorPage(const TCustomIniFile& file, int n, int rows) {
    using namespace SimKeys;
    ErrorPage page = EmptyErrorPage(rows);
    const std::string section = FaultSection(n, 0);
    page.Description = file.ReadString(section, Description, "");
    page.Request = DividePacket(ReadHexValue(file, section, Request));
    for (int c = 0; c < AnswerColumnCount; ++c) {
        const std::string columnSection = FaultSection(n, c);
        TStringList& cells = page.Columns[static_cast<std::size_t>(c)];
        // Reading stops at the first missing key, so a gap in the numbering hides later answers.
        // Keys beyond `rows` are never read, and unread rows stay "".
        for (std::size_t k = 1; k <= cells.size(); ++k) {
            const std::string key = FaultAnswerKey(static_cast<int>(k));
            if (!file.ValueExists(columnSection, key)) break;
            cells[k - 1] = DividePacket(ReadHexValue(file, columnSection, key));
        }
    }
    return page;
}

// Either writes or holds back each value. Nothing is deleted except trailing cleared answers, so
// the file never loses more than the page removed.
TStringList WriteErrorPage(TCustomIniFile& file, int n, const ErrorPage& page, const MessageRules& rules) {
    using namespace SimKeys;
    TStringList heldBack;
    const std::string section = FaultSection(n, 0);
    // A description with a line break is refused and not written. Otherwise D is written only if
    // it is non-empty or already present.
    if (!MessageRules::NameAllowed(page.Description))
        heldBack.push_back(std::string(LineBreakRefusal) + " The description is not stored.");
    else if (!page.Description.empty() || file.ValueExists(section, Description))
        file.WriteString(section, Description, page.Description);
    // A value the page did not change keeps the file's spelling (upper-case digits, say): storing
    // a page only looked at changes nothing, so it is no edit that would go unsaved.
    const auto write = [&file](const std::string& s, const std::string& key, const std::string& value) {
        const std::optional<std::string> held = file.ReadValue(s, key);
        // Written when the key is missing or the held value in file form differs from the new one.
        if (!held || FileForm(*held) != value) file.WriteString(s, key, value);
    };
    // Stored without blanks: "58 01" becomes "5801".
    write(section, Request, StripBlanks(page.Request));

    for (int c = 0; c < AnswerColumnCount; ++c) {
        const std::string columnSection = FaultSection(n, c);
        const TStringList& cells = page.Columns[static_cast<std::size_t>(c)];
        std::size_t filled = 0; // rows up to the last cell that is not empty
        // For cells "", "5801", "", "5802", "", filled ends at 4: key A_5 is deleted, while A_1
        // and A_3 keep their file values.
        for (std::size_t k = 1; k <= cells.size(); ++k)
            if (!StripBlanks(cells[k - 1]).empty()) filled = k;
        // The load registers the "No errors" answers and refuses an entry without one.
        const bool keepAll = c == NoErrorsColumnIndex && filled == 0;
        // The message appears only when there was an A_1 to keep. With keepAll set, no key of this
        // column is deleted.
        if (keepAll && file.ValueExists(columnSection, FaultAnswerKey(1))) heldBack.push_back(NoErrorsKeptMessage);

        for (std::size_t k = 1; k <= cells.size(); ++k) {
            const std::string key = FaultAnswerKey(static_cast<int>(k));
            const std::string answer = StripBlanks(cells[k - 1]);
            if (answer.empty()) {
                // Answers cleared at the end of a column leave it; an empty cell between two
                // answers keeps the file's value, so the answers after it are still read.
                if (k > filled && !keepAll) file.DeleteKey(columnSection, key);
            } else if (const MessageFault fault = rules.CheckAnswer(answer, RequestType::FaultReading)) {
                // The next load would refuse it, or the bus could not carry it.
                heldBack.push_back(HeldBackMessage(fault.Message(false), c, static_cast<int>(k), cells[k - 1]));
            } else {
                write(columnSection, key, answer);
            }
        }
    }
    // An empty list means every value went in.
    return heldBack;
}

// A null rules pointer is replaced by default rules, so rules_ is never null. pageShown_ starts
// false, so StoreTab writes nothing until ShowTab has read a tab.
ErrorRequestsEditor::ErrorRequestsEditor(TCustomIniFile& file, EditsSource edits,
                                         std::shared_ptr<const MessageRules> rules, SimulationView& view, int rows,
                                         std::int32_t intraFrameDefault, MessageFunction show, int currentColumn)
    : file_(file), edits_(std::move(edits)),
      rules_(rules ? std::move(rules) : std::make_shared<const MessageRules>()), view_(view),
      rows_(std::max(rows, 0)), intraFrameDefault_(intraFrameDefault), show_(std::move(show)),
      currentColumn_(currentColumn), page_(EmptyErrorPage(rows_)), accepted_(page_) {}

// Any out-of-range tab, including -1, gives 0, which every caller treats as "no request selected".
int ErrorRequestsEditor::SelectedNumber() const {
    const int tab = view_.SelectedErrorTab;
    if (tab < 0 || static_cast<std::size_t>(tab) >= view_.ErrorTabs.size()) return 0;
    return view_.ErrorTabs[static_cast<std::size_t>(tab)].Number;
}

// Indexed by the request number n, so slot 0 is never used. An n without a slot gets
// NoErrorsColumn.
int ErrorRequestsEditor::ColumnChoice(int n) const {
    if (n <= 0 || static_cast<std::size_t>(n) >= view_.ColumnChoice.size()) return NoErrorsColumn;
    return view_.ColumnChoice[static_cast<std::size_t>(n)];
}

// Grows the vector, filling new slots with NoErrorsColumn. With size 2 and n = 4, it becomes size
// 5, and slots 2 and 3 hold NoErrorsColumn.
void ErrorRequestsEditor::SetChoice(int n, int column) {
    if (n <= 0) return;
    if (static_cast<std::size_t>(n) >= view_.ColumnChoice.size())
        view_.ColumnChoice.resize(static_cast<std::size_t>(n) + 1, NoErrorsColumn);
    view_.ColumnChoice[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(column);
}

void ErrorRequestsEditor::Show(const std::string& prefix, const std::exception& e) const {
    if (show_) show_(prefix + ExceptionMessage(e));
}

// Resets first, so an invalid tab or a failed read leaves an empty, unshown page that StoreTab
// will not write.
void ErrorRequestsEditor::ShowTab(int tab) {
    pageShown_ = false;
    cellRefused_ = false;
    page_ = accepted_ = EmptyErrorPage(rows_);
    if (tab < 0 || static_cast<std::size_t>(tab) >= view_.ErrorTabs.size()) {
        view_.SelectedErrorTab = -1;
        return;
    }
    view_.SelectedErrorTab = tab;
    const int n = SelectedNumber();
    try {
        page_ = accepted_ = ReadErrorPage(file_, n, rows_);
    } catch (const std::exception& e) {
        // For example, an odd value in the file makes DividePacket throw. The column is then not
        // selected, so the engine is not touched.
        Show(ErrorPageFailurePrefix, e);
        return;
    }
    pageShown_ = true;
    // If the choice equals the current column, SelectColumn returns at once and the engine is not
    // asked again.
    SelectColumn(ColumnChoice(n));
}

bool ErrorRequestsEditor::StoreTab() {
    const int n = SelectedNumber();
    // True when there is nothing to store: no tab, a page never shown, or an empty request.
    if (n == 0 || !pageShown_ || StripBlanks(page_.Request).empty()) return true;
    try {
        const TStringList heldBack = WriteErrorPage(file_, n, page_, *rules_);
        for (const std::string& message : heldBack)
            if (show_) show_(ErrorPageFailurePrefix + message);
        // False as soon as anything was held back, even though the rest was written.
        return heldBack.empty();
    } catch (const std::exception& e) {
        Show(ErrorPageFailurePrefix, e);
        return false;
    }
}

void ErrorRequestsEditor::ChangeTab(int tab) {
    // The result is ignored, so the tab changes even when something was held back; the messages
    // have already been shown.
    StoreTab();
    ShowTab(tab);
}

bool ErrorRequestsEditor::SelectColumn(int column, std::string* refusal) {
    // A column out of range, or already current, returns false without applying anything.
    if (column < 0 || column >= AnswerColumnCount || column == currentColumn_) return false;
    const int before = currentColumn_;
    currentColumn_ = column;
    const Applying result = Apply(refusal);
    if (result.Done != Applying::Refused) return true;
    // A column the engine did not take is not selected: the buttons go on showing the column the
    // request is answered with (which is this one when a tab brings back its own choice).
    currentColumn_ = ColumnChoice(SelectedNumber());
    if (result.NoAnswer && currentColumn_ != column)
        Tell(std::string(ErrorEditFailurePrefix) + NoAnswerRefusal(column, currentColumn_), refusal);
    return currentColumn_ != before;
}

bool ErrorRequestsEditor::ApplyCurrentColumn(std::string* refusal) {
    // Nothing counts as false, even though Apply still recorded the choice for an empty or odd
    // request.
    return Apply(refusal).Done == Applying::Applied;
}

void ErrorRequestsEditor::Tell(const std::string& text, std::string* refusal) const {
    // The caller's string takes precedence over the message box.
    if (refusal != nullptr) *refusal = text;
    else if (show_) show_(text);
}

std::string ErrorRequestsEditor::AnswersRefusal(int column) const {
    if (column < 0 || column >= AnswerColumnCount) return {};
    // Like Apply, stops at the first empty cell, so cells after a gap are never checked.
    for (const std::string& cell : page_.Columns[static_cast<std::size_t>(column)]) {
        const std::string answer = StripBlanks(cell);
        if (answer.empty()) break;
        if (const MessageFault fault = rules_->CheckAnswer(answer, RequestType::FaultReading))
            return ErrorEditFailurePrefix + fault.Message(false);
    }
    return {};
}

std::string ErrorRequestsEditor::CellRefusal(const std::string& cell) const {
    const MessageFault fault = rules_->CheckAnswer(cell, RequestType::FaultReading);
    // Odd digits pass because the cell is still being typed; any other fault is refused at once.
    if (!fault || fault.What == MessageFault::Kind::OddDigits) return {};
    return ErrorEditFailurePrefix + fault.Message(false);
}

// All checks come before the engine call, so a refusal leaves the engine holding its last whole
// column.
ErrorRequestsEditor::Applying ErrorRequestsEditor::Apply(std::string* refusal) {
    const int n = SelectedNumber();
    if (n == 0) return {Applying::Nothing};
    const std::string request = StripBlanks(page_.Request);
    // For example, "580" is odd: three digits.
    if (request.empty() || Odd(request)) {
        SetChoice(n, currentColumn_); // nothing in the engine: the choice is the page's alone
        return {Applying::Nothing};
    }
    if (std::string odd = AnswersRefusal(currentColumn_); !odd.empty()) {
        Tell(odd, refusal);
        return {Applying::Refused};
    }
    TStringList answers;
    // Cells "5801", "", "5803" give answers ["5801"]; the cell after the gap is not sent.
    for (const std::string& cell : page_.Columns[static_cast<std::size_t>(currentColumn_)]) {
        std::string answer = StripBlanks(cell);
        if (answer.empty()) break;
        answers.push_back(std::move(answer));
    }
    // Without an answer the engine would find the tester's fault reading and send nothing: it
    // keeps the column it has. Emptying a cell to type a new answer comes here too, so no box.
    if (answers.empty()) return {Applying::Refused, true};
    if (const MessageFault fault = rules_->CheckRequest(request)) {
        Tell(ErrorEditFailurePrefix + fault.Message(true), refusal);
        return {Applying::Refused};
    }
    // A description that cannot be stored is not given to the engine either.
    const std::string description = MessageRules::NameAllowed(page_.Description) ? page_.Description : std::string();
    try {
        // When UpdateRequest reports false, the request is added as a new fault-reading entry.
        // Without an engine, the column still counts as applied.
        if (SimulationEdits* engine = edits_ ? edits_() : nullptr;
            engine != nullptr && !engine->UpdateRequest(request, &answers, description))
            engine->AddRequest(request, answers, description, -1, RequestType::FaultReading);
    } catch (const std::exception& e) {
        Tell(ErrorEditFailurePrefix + ExceptionMessage(e), refusal);
        // ByEngine lets CellKeyUp put the cell back.
        return {Applying::Refused, false, true};
    }
    // Only the applied column becomes accepted; the other columns keep their accepted values.
    accepted_.Columns[static_cast<std::size_t>(currentColumn_)] = page_.Columns[static_cast<std::size_t>(currentColumn_)];
    SetChoice(n, currentColumn_);
    return {Applying::Applied};
}

void ErrorRequestsEditor::SetCell(int column, int row, const std::string& text) {
    // Rows are 1-based; anything out of range is ignored.
    if (column < 0 || column >= AnswerColumnCount || row < 1 || row > rows_) return;
    page_.Columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(row) - 1] = text;
}

bool ErrorRequestsEditor::CellKeyUp(int column, int row, const std::string& text) {
    if (column < 0 || column >= AnswerColumnCount || row < 1 || row > rows_) return false;
    SetCell(column, row, text);
    std::string& cell = page_.Columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(row) - 1];
    std::string& kept = accepted_.Columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(row) - 1];
    const auto refuse = [&](const std::string& why) {
        // The cell holds what it held before; one box until an edit goes through.
        cell = kept;
        if (!cellRefused_ && show_) show_(why);
        cellRefused_ = true;
        return false;
    };
    // Rule refusals revert the cell before anything reaches the engine.
    if (const std::string why = CellRefusal(text); !why.empty()) return refuse(why);
    if (Odd(StripBlanks(text))) return true; // half a byte, still being typed
    // The current column goes to the engine; a cell of another column waits for its turn.
    if (column == currentColumn_) {
        std::string refusal;
        const Applying applied = Apply(&refusal);
        // Only an engine refusal reverts the cell. A refusal about other cells or the request is
        // shown, but the typed text stays.
        if (applied.Done == Applying::Refused && applied.ByEngine) return refuse(refusal);
        if (!refusal.empty() && show_) show_(refusal); // about another cell or the request
    }
    // From here on, a later refusal reverts to this text.
    kept = cell;
    cellRefused_ = false;
    return true;
}

void ErrorRequestsEditor::DescriptionExit() {
    // The field reverts to the accepted description; the engine is not told.
    if (!MessageRules::NameAllowed(page_.Description)) {
        page_.Description = accepted_.Description;
        if (show_) show_(std::string(ErrorEditFailurePrefix) + LineBreakRefusal);
        return;
    }
    accepted_.Description = page_.Description;
    const std::string request = StripBlanks(page_.Request);
    if (SelectedNumber() == 0 || request.empty() || Odd(request)) return;
    try {
        // Null answers ask the engine to keep its answers and change only the description.
        if (SimulationEdits* engine = edits_ ? edits_() : nullptr)
            engine->UpdateRequest(request, nullptr, page_.Description);
    } catch (const std::exception& e) {
        Show(ErrorEditFailurePrefix, e);
    }
}

int ErrorRequestsEditor::AddTab() {
    // The new number is the tab count plus one. The index returned is the new tab's position, n −
    // 1.
    const int n = static_cast<int>(view_.ErrorTabs.size()) + 1;
    view_.ErrorTabs.push_back({n, SimKeys::FaultTabCaption(n)});
    SetChoice(n, NoErrorsColumn);
    return n - 1;
}

void ErrorRequestsEditor::New() {
    StoreTab();
    ShowTab(AddTab());
}

bool ErrorRequestsEditor::Drop(const std::string& request, const TStringList& shownAnswers) {
    const std::string fileRequest = FileForm(request);
    // Only answers up to the first empty one count, as in Apply.
    const TStringList answers = AnswersUpToFirstEmpty(shownAnswers);
    TStringList fileAnswers;
    for (const std::string& a : answers) fileAnswers.push_back(FileForm(a));
    // What the load would refuse is not taken; an empty request, which the rules let pass, is
    // refused as one of half a byte.
    std::string refusal = fileRequest.empty()
                              ? std::string(OddRequestMessage)
                              : ExchangeRefusal(*rules_, fileRequest, fileAnswers, RequestType::FaultReading);
    if (refusal.empty() && fileAnswers.empty()) refusal = DropWithoutAnswerMessage;
    if (!refusal.empty()) {
        if (show_) show_(ErrorPageFailurePrefix + refusal);
        return false;
    }

    // The page being left is stored before ShowTab replaces page_.
    StoreTab();
    int tab = -1;
    // Reuses the first tab whose section 0 is absent, such as a "New" tab that was never stored.
    for (std::size_t t = 0; t < view_.ErrorTabs.size() && tab < 0; ++t)
        if (!file_.SectionExists(SimKeys::FaultSection(view_.ErrorTabs[t].Number, 0))) tab = static_cast<int>(t);
    if (tab < 0) tab = AddTab();
    ShowTab(tab);
    const int n = SelectedNumber();

    try {
        page_.Request = DividePacket(fileRequest);
        // The "No errors" column too: the load registers those answers and refuses an entry
        // without one, and they are what the engine answered with when the page was saved.
        for (int column : {NoErrorsColumnIndex, ManualErrorsColumn}) {
            TStringList& cells = page_.Columns[static_cast<std::size_t>(column)];
            // With two answers and four rows, each column shows a0, a1, "", "".
            for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = k < answers.size() ? answers[k] : "";
        }
        pageShown_ = true;
        // The dropped page counts as accepted, so a later refused cell reverts to these answers.
        accepted_ = page_;

        try {
            if (SimulationEdits* engine = edits_ ? edits_() : nullptr)
                engine->AddRequest(fileRequest, fileAnswers, DroppedErrorDescription, -1, RequestType::FaultReading);
        } catch (const std::exception& e) {
            Show(ErrorEditFailurePrefix, e);
        }
        // Selecting Manual errors applies it to the engine as an update of the entry just added.
        SelectColumn(ManualErrorsColumn);

        using namespace SimKeys;
        // The file is written after the engine. INTRAFRAME gets the default that was given to the
        // constructor.
        file_.WriteString(FaultSection(n, 0), Request, fileRequest);
        file_.WriteInteger(FaultSection(n, 0), ErrorIntraFrameKey, intraFrameDefault_);
        for (int column : {NoErrorsColumnIndex, ManualErrorsColumn}) {
            const std::string columnSection = FaultSection(n, column);
            for (std::size_t k = 0; k < fileAnswers.size(); ++k)
                file_.WriteString(columnSection, FaultAnswerKey(static_cast<int>(k) + 1), fileAnswers[k]);
        }
    } catch (const std::exception& e) {
        Show(ErrorPageFailurePrefix, e);
        return false;
    }
    return true;
}

std::string ErrorRequestsEditor::FirstAnswer(int column) const {
    // Returns "" when there are no rows, since there is no row 1 to read.
    if (column < 0 || column >= AnswerColumnCount || rows_ == 0) return {};
    // The raw cell, blanks included.
    return page_.Columns[static_cast<std::size_t>(column)][0];
}

std::string ErrorRequestsEditor::EngineAnswer() const {
    const std::string request = StripBlanks(page_.Request);
    // No line for a tab without a whole request.
    if (SelectedNumber() == 0 || request.empty() || Odd(request)) return {};
    SimulationEdits* engine = edits_ ? edits_() : nullptr;
    if (engine == nullptr) return NoEngineAnswers;
    try {
        const std::optional<TStringList> answers = engine->Answers(request);
        return answers && !answers->empty() ? EngineAnswersLine(*answers) : EngineDoesNotAnswer;
    } catch (const std::exception&) {
        // Any engine failure yields an empty line rather than a claim about the answers.
        return {}; // the line claims nothing it could not look up
    }
}

int ErrorRequestsEditor::SelectedColumnChoice() const {
    const int n = SelectedNumber();
    // -1 when no tab is selected, which keeps it apart from every valid column.
    return n == 0 ? -1 : ColumnChoice(n);
}
