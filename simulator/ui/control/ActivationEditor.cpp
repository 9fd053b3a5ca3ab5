/*
 * Model of the activation page. Show reads one file section into rows; the list and editor calls
 * change only those rows in memory; Store, Refresh, Flush, MoveTo and New all reach Write, which
 * plans the steps, checks them, registers them with the engine and then rewrites the section.
 * registered_ mirrors what the engine holds per position; the constructor seeds it from the file,
 * so a later Write can delete the previous registration by the name it was made under. Accept
 * records the selected request and answer, so a typed text the rules refuse can be put back. Fail
 * shows each failure, but only once per run of refused typed edits.
 */
#include "ActivationEditor.h"

#include "EditorChecks.h"
#include "Exception.h"
#include "HexText.h"
#include "IniDocument.h"
#include "SimulationKeys.h"

#include <algorithm>
#include <set>

namespace {

// One AddActivations call per entry that Registrations yields, all under r.Name; a throw midway
// leaves the earlier entries added, and Register deletes them again.
void AddAll(SimulationEdits& engine, const ActivationRegistration& r) {
    for (const ActivationStep* step : Registrations(r.Steps))
        engine.AddActivations(r.Name, step->Request, step->Answers, step->Description);
}

// Removes the entries at the given indices.
template <typename T> void EraseIndices(std::vector<T>& items, const std::vector<int>& indices) {
    // A set ignores duplicate indices; negative or out-of-range ones match no position. Example:
    // items a,b,c,d with indices {1,3,1} leaves a,c.
    const std::set<int> doomed(indices.begin(), indices.end());
    std::vector<T> kept;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!doomed.count(static_cast<int>(i))) kept.push_back(std::move(items[i]));
    items = std::move(kept);
}

} // namespace

ActivationEditor::ActivationEditor(TCustomIniFile& file, EditsSource edits, std::shared_ptr<const MessageRules> rules,
                                   ActivationSelector& selector, std::int32_t intraFrameDefault, MessageFunction show)
    : file_(file), edits_(std::move(edits)),
      rules_(rules ? std::move(rules) : std::make_shared<const MessageRules>()), selector_(selector),
      intraFrameDefault_(intraFrameDefault), show_(std::move(show)) {
    // Seeds positions 1, 2, ... and stops at the first position for which LoadedRegistration gives
    // nothing, so positions after such a gap are not seeded.
    for (int p = 1; std::optional<ActivationRegistration> r = LoadedRegistration(file_, p); ++p)
        registered_[p] = std::move(*r);
}

std::string ActivationEditor::GroupCaption() const {
    // Example: position 2 of 5 gives "Activation 2/5".
    return "Activation " + std::to_string(selector_.Position) + "/" + std::to_string(selector_.Max);
}

const TStringList& ActivationEditor::ShownAnswers() const {
    // A static empty list, so the returned reference stays valid when no row is selected.
    static const TStringList none;
    return selectedRow_ < 0 ? none : rows_[static_cast<std::size_t>(selectedRow_)].Answers;
}

std::optional<ActivationRegistration> ActivationEditor::Registered(int p) const {
    const auto it = registered_.find(p);
    if (it == registered_.end()) return std::nullopt;
    return it->second;
}

void ActivationEditor::Fail(const char* prefix, const std::exception& e) const {
    // Every further key of an edit the engine refused is refused again: one box per edit.
    if (typing_ && typedRefused_) return;
    // Outside a typed store every failure is shown. Inside one, the first failure is shown and
    // sets typedRefused_; later ones return early until a Write goes through or Show clears the
    // flag.
    if (typing_) typedRefused_ = true;
    if (show_) show_(prefix + ExceptionMessage(e));
}

bool ActivationEditor::StoreTyped() {
    typing_ = true;
    const bool stored = Store();
    typing_ = false;
    return stored;
}

bool ActivationEditor::Show() {
    // All state is reset before the read, so a failed read leaves shown_ false; Write then refuses
    // to store anything over that section.
    typedRefused_ = false;
    name_.clear();
    rows_.clear();
    selectedRow_ = selectedAnswer_ = -1;
    shown_ = written_ = false;
    stored_ = {};
    const int p = selector_.Position;
    // Beyond the maximum nothing would be loaded again: the file does not count it.
    if (p <= 0 || p > selector_.Max) return true;
    try {
        stored_ = ReadActivation(file_, p);
    } catch (const std::exception& e) {
        // The read's failure is shown with the click prefix, and false is returned with no rows
        // loaded.
        Fail(ActivationShowFailurePrefix, e);
        return false;
    }
    name_ = stored_.Name;
    rows_ = stored_.Rows;
    shown_ = true;
    // The first row is selected when there is one, which also records its request for Accept.
    SelectRow(rows_.empty() ? -1 : 0);
    return true;
}

// Compares against the snapshot taken by Show or the last Write; an activation that is not shown
// never counts as edited.
bool ActivationEditor::Edited() const { return shown_ && (name_ != stored_.Name || rows_ != stored_.Rows); }

// An unedited activation counts as stored without touching the file or the engine.
bool ActivationEditor::Store() { return !Edited() || Write(); }

bool ActivationEditor::Refresh() { return !shown_ || Write(); }

void ActivationEditor::RequireCarried(const std::vector<ActivationStep>& steps) const {
    // The name is checked before any step, so the name's refusal is the one reported.
    if (!MessageRules::NameAllowed(name_)) throw Exception(LineBreakRefusal);
    for (const ActivationStep& step : steps) {
        if (std::string refusal = ExchangeRefusal(*rules_, step.Request, step.Answers, RequestType::Activation);
            !refusal.empty())
            throw Exception(std::move(refusal));
        if (!MessageRules::NameAllowed(step.Description)) throw Exception(LineBreakRefusal);
    }
}

bool ActivationEditor::Write() {
    const int p = selector_.Position;
    // Position 0 or an activation that is not shown is a successful no-op, so navigation can go
    // on.
    if (p <= 0 || !shown_) return true;
    try {
        // Every check before anything is registered or written.
        std::vector<ActivationRow> rows = rows_;
        const StepPlan plan = PlanSteps(rows, p, intraFrameDefault_);
        RequireCarried(plan.Steps);
        rows_ = std::move(rows);
        // The planner's messages are shown only once every check has passed.
        for (const std::string& message : plan.Messages)
            if (show_) show_(message);

        ActivationRegistration next{RegistrationName(name_, p), plan.Steps};
        // Empty step descriptions take the registration name, as LoadedRegistration's default
        // does.
        for (ActivationStep& step : next.Steps)
            if (step.Description.empty()) step.Description = next.Name;
        // The engine first: what it refuses never reaches the file.
        if (SimulationEdits* engine = edits_ ? edits_() : nullptr) {
            Register(*engine, p, next);
            // Nothing was added: the engine holds nothing for p, as a load of the file would.
            if (next.Steps.empty()) registered_.erase(p);
        } else {
            // Without an engine the next load registers what the file holds.
            registered_.erase(p);
            if (!next.Steps.empty()) registered_[p] = next;
        }
        // Runs only after the engine accepted the steps; WriteActivation checks every line itself
        // before it erases the section.
        WriteActivation(file_, p, name_, plan.Steps);
    } catch (const std::exception& e) {
        Fail(ActivationStoreFailurePrefix, e);
        return false;
    }
    // Only a completed write refreshes the snapshot and Accept, so Edited becomes false and a
    // later refused typed text goes back to this stored text.
    stored_ = {name_, rows_};
    typedRefused_ = false;
    written_ = true;
    Accept();
    return true;
}

void ActivationEditor::Accept() {
    // An out-of-range answer index records an empty text instead of reading past the list.
    acceptedRequest_ = selectedRow_ < 0 ? std::string() : rows_[static_cast<std::size_t>(selectedRow_)].Request;
    const TStringList& answers = ShownAnswers();
    acceptedAnswer_ = selectedAnswer_ < 0 || static_cast<std::size_t>(selectedAnswer_) >= answers.size()
                          ? std::string()
                          : answers[static_cast<std::size_t>(selectedAnswer_)];
}

bool ActivationEditor::Flush() {
    if (!Store()) return false;
    if (!written_) return true; // as read: the file holds what is shown
    // Example: requests "10","","22","" with row 2 selected: empty is {1,3}, before is 1 and kept
    // is true; the rows become "10","22", row 1 is selected and its answer selection is restored.
    // With row 1 selected instead, kept is false and "22" at index 1 is selected with no answer.
    const int old = selectedRow_;
    std::vector<int> empty;
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (StripBlanks(rows_[r].Request).empty()) empty.push_back(static_cast<int>(r));
    if (!empty.empty()) {
        const int answer = selectedAnswer_;
        // The selected row stays selected when it stays, else the row now at its place.
        const int before = static_cast<int>(std::count_if(empty.begin(), empty.end(), [old](int r) { return r < old; }));
        const bool kept = old >= 0 && std::find(empty.begin(), empty.end(), old) == empty.end();
        EraseIndices(rows_, empty);
        int selected = -1;
        Reselect(selected, old < 0 ? -1 : old - before, rows_.size());
        SelectRow(old < 0 ? -1 : selected);
        if (kept) selectedAnswer_ = answer;
    }
    // With no row left, the name is cleared as well, matching WriteActivation, which drops the
    // whole section when there are no steps.
    if (rows_.empty()) name_.clear();
    // The list now matches the file, so Edited is false again.
    stored_ = {name_, rows_};
    return true;
}

void ActivationEditor::Register(SimulationEdits& engine, int p, const ActivationRegistration& next) {
    std::optional<ActivationRegistration> previous = Registered(p);
    // The previous registration is deleted by its own name, so a rename leaves no stale entry; the
    // map entry goes next so it never claims a deleted registration.
    if (previous) engine.DeleteActivation(previous->Name);
    registered_.erase(p);
    try {
        AddAll(engine, next);
    } catch (const std::exception& e) {
        std::string message = ExceptionMessage(e);
        try {
            // Removes whatever part of next was added; the previous registration is added again
            // only after that.
            engine.DeleteActivation(next.Name);
            if (previous) {
                AddAll(engine, *previous);
                registered_[p] = *previous;
            }
        } catch (const std::exception& again) {
            // A failed restore is appended to the first message, and one Exception carrying both
            // reaches Write's Fail.
            message += "\nThe activation registered before could not be restored: " + ExceptionMessage(again);
        }
        throw Exception(message);
    }
    registered_[p] = next;
}

bool ActivationEditor::MoveTo(int p) {
    if (!Store()) return false;
    selector_.Position = p;
    // Show's result is not checked: the move happens even when the new activation cannot be read,
    // and it is then simply not shown.
    Show();
    return true;
}

bool ActivationEditor::New() {
    if (!Store()) return false;
    // The maximum grows before the count is written; a failed count write is shown but does not
    // stop the new activation.
    selector_.Max += 1;
    selector_.Position = selector_.Max;
    try {
        file_.WriteInteger(SimKeys::NActivation, SimKeys::Count, selector_.Position);
    } catch (const std::exception& e) {
        Fail(ActivationStoreFailurePrefix, e);
    }
    if (Show()) {
        // Unlike InsertRow's row, this one has no answer entry; because the rows now differ from
        // the snapshot, the next Store writes it.
        rows_.push_back({DefaultIntraFrame(), {}, {}, {}});
        SelectRow(static_cast<int>(rows_.size()) - 1);
    }
    return true;
}

void ActivationEditor::SetIntraFrame(int row, const std::string& caption) {
    // An out-of-range row is ignored.
    if (row >= 0 && static_cast<std::size_t>(row) < rows_.size()) rows_[static_cast<std::size_t>(row)].IntraFrame = caption;
}

void ActivationEditor::SelectRow(int row) {
    // Any out-of-range index deselects; the answer selection is always cleared, and Accept records
    // the new row's request.
    selectedRow_ = row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? row : -1;
    selectedAnswer_ = -1;
    Accept();
}

void ActivationEditor::SelectAnswer(int answer) {
    const TStringList& answers = ShownAnswers();
    selectedAnswer_ = answer >= 0 && static_cast<std::size_t>(answer) < answers.size() ? answer : -1;
    Accept();
}

void ActivationEditor::MoveRowUp() {
    if (selectedRow_ <= 0) return;
    // The answer selection is kept, because the selected row's answers move with it.
    std::swap(rows_[static_cast<std::size_t>(selectedRow_)], rows_[static_cast<std::size_t>(selectedRow_) - 1]);
    --selectedRow_;
}

void ActivationEditor::MoveRowDown() {
    if (selectedRow_ < 0 || static_cast<std::size_t>(selectedRow_) + 1 >= rows_.size()) return;
    std::swap(rows_[static_cast<std::size_t>(selectedRow_)], rows_[static_cast<std::size_t>(selectedRow_) + 1]);
    ++selectedRow_;
}

void ActivationEditor::InsertRow() {
    // Inserts at the selected index, which pushes the selected row down one place; the new row is
    // then selected.
    const std::size_t at = selectedRow_ < 0 ? rows_.size() : static_cast<std::size_t>(selectedRow_);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), ActivationRow{DefaultIntraFrame(), {}, {""}, {}});
    SelectRow(static_cast<int>(at));
}

void ActivationEditor::Reselect(int& selected, int oldIndex, std::size_t size) {
    if (size == 0) {
        selected = -1;
    } else {
        // Clamps into 0 to size-1. Example: size 3 with old index 5 gives 2, and old index -1
        // gives 0.
        selected = std::min(std::max(oldIndex, 0), static_cast<int>(size) - 1);
    }
}

void ActivationEditor::DeleteRows(const std::vector<int>& rows) {
    if (rows.empty()) return;
    // Example: rows 0 to 4 with row 3 selected; deleting {3,4} leaves 3 rows, so row 2 is
    // selected.
    const int old = selectedRow_ >= 0 ? selectedRow_ : *std::min_element(rows.begin(), rows.end());
    EraseIndices(rows_, rows);
    int selected = -1;
    Reselect(selected, old, rows_.size());
    SelectRow(selected);
}

void ActivationEditor::InsertAnswer() {
    if (selectedRow_ < 0) return;
    TStringList& answers = rows_[static_cast<std::size_t>(selectedRow_)].Answers;
    const std::size_t at = selectedAnswer_ < 0 ? answers.size() : static_cast<std::size_t>(selectedAnswer_);
    answers.insert(answers.begin() + static_cast<std::ptrdiff_t>(at), "");
    // Sets the selection directly, without Accept, so acceptedAnswer_ still holds the previously
    // recorded answer.
    selectedAnswer_ = static_cast<int>(at);
}

void ActivationEditor::DeleteAnswers(const std::vector<int>& answers) {
    if (selectedRow_ < 0 || answers.empty()) return;
    TStringList& list = rows_[static_cast<std::size_t>(selectedRow_)].Answers;
    const int old = selectedAnswer_ >= 0 ? selectedAnswer_ : *std::min_element(answers.begin(), answers.end());
    EraseIndices(list, answers);
    // Writes the clamped index straight into selectedAnswer_, again without Accept.
    Reselect(selectedAnswer_, old, list.size());
}

bool ActivationEditor::RefuseTyped(std::string& field, const std::string& accepted, const std::string& why) {
    field = accepted; // back to what the engine holds
    editRefused_ = true;
    // typing_ is set so that Fail applies the once-per-run rule to this refusal as well.
    typing_ = true;
    Fail(ActivationStoreFailurePrefix, Exception(why));
    typing_ = false;
    return false;
}

bool ActivationEditor::EditRequest(const std::string& editorText) {
    editRefused_ = false;
    if (selectedRow_ < 0) return false;
    std::string& request = rows_[static_cast<std::size_t>(selectedRow_)].Request;
    // The trimmed text goes into the row before any check, so a partly typed request stays in
    // memory even when it is not stored.
    request = TrimBlanks(editorText);
    // Odd digits are not a refusal, because a byte may still be half typed; WholeBytes merely
    // holds the store back.
    if (const MessageFault fault = rules_->CheckRequest(request); fault && fault.What != MessageFault::Kind::OddDigits)
        return RefuseTyped(request, acceptedRequest_, fault.Message(true));
    return WholeBytes(editorText) && StoreTyped();
}

bool ActivationEditor::EditAnswer(const std::string& editorText) {
    editRefused_ = false;
    if (selectedRow_ < 0 || selectedAnswer_ < 0) return false;
    const std::string text = TrimBlanks(editorText);
    std::string& answer = rows_[static_cast<std::size_t>(selectedRow_)].Answers[static_cast<std::size_t>(selectedAnswer_)];
    if (const MessageFault fault = rules_->CheckAnswer(text, RequestType::Activation);
        fault && fault.What != MessageFault::Kind::OddDigits)
        return RefuseTyped(answer, acceptedAnswer_, fault.Message(false));
    // Unlike the request, the answer keeps its old text until the digits make whole bytes.
    if (!WholeBytes(editorText)) return false;
    answer = text;
    return StoreTyped();
}

bool ActivationEditor::Drop(const std::string& request, const TStringList& answers) {
    // A drop does nothing unless an activation the file counts is shown.
    if (selector_.Position <= 0 || !shown_) return false;
    // Answers stop at the first empty one, as the file's reader would stop there.
    rows_.push_back({DefaultIntraFrame(), request, AnswersUpToFirstEmpty(answers), {}});
    SelectRow(static_cast<int>(rows_.size()) - 1);
    return Store();
}
