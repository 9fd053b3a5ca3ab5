// The editing operations of the request store, run on the editing thread. Each ends with a
// publication (held back while publication is deferred); every reference into an edit table is
// taken again after a publication, since the publication swaps the tables. Every entry an
// operation writes is recorded in its table (Touch), so that the publication copies it back.
#include "StoreOperations.h"

#include "Exception.h"
#include "FrameCodec.h"

#include <algorithm>
#include <limits>

namespace {

constexpr const char* kNoRequestSpace = "No more space for new request! Increase MaxReqCount in settings.ini!";
constexpr const char* kNoActivationSpace = "No more space for new activations! Increase ActMaxCount in settings.ini!";

bool Longer(const std::string& text, std::int32_t limit) {
    return text.size() > static_cast<std::size_t>(limit);
}

// Index of the activation with exactly this name; Count when there is none.
std::int32_t FindActivation(const TActivations& activations, const std::string& name) {
    for (std::int32_t i = 0; i < activations.Count; ++i)
        if (activations.Items[i].Name == name) return i;
    return activations.Count;
}

// The first position whose entry compares greater than the text. The entries stand in ascending
// order, so "greater" holds from some position on: a binary search finds it.
std::int32_t InsertionPoint(const TAllRequest& table, const std::string& wireText) {
    std::int32_t low = 0;
    std::int32_t high = table.Count;
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (table.Items[static_cast<std::size_t>(middle)].CompareWire(wireText) > 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// What one more entry of a full request table needs of the limits.
TStoreLimits OneMoreRequest(const TAllRequest& table) {
    TStoreLimits need = TStoreLimits::None();
    need.MaxReqCount = table.Count + 1;
    return need;
}

std::int32_t Chars(const std::string& text) {
    return static_cast<std::int32_t>(std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
}

// What a request with these answers needs of the limits (only the limits it sets).
TStoreLimits TextNeed(const std::string& request, const std::vector<std::string>* answers,
                      const std::string& description) {
    TStoreLimits need = TStoreLimits::None();
    need.MaxReqLen = Chars(request);
    need.MaxDescrLen = Chars(description);
    if (answers != nullptr) {
        need.MultiAnswerNum = static_cast<std::int32_t>(
            std::min<std::size_t>(answers->size(), std::numeric_limits<std::int32_t>::max()));
        for (const std::string& line : *answers) need.MaxAnsLen = std::max(need.MaxAnsLen, Chars(line));
    }
    return need;
}

} // namespace

void TRequestStore::InsertItem(TAllRequest& table, const TAnsReqItem& item) {
    std::int32_t i = 0;
    std::int32_t j = -1;
    try {
        if (table.Count >= table.Capacity) throw Exception(kNoRequestSpace);
        if (table.Items.Holds(item)) throw Exception("The item to insert is an entry of the table!");
        i = InsertionPoint(table, item.WireText);
        j = i;
        table.InsertCopy(i, item);
    } catch (const std::exception& e) {
        throw Exception::Prefixed("Insert item function error i:" + std::to_string(i) + " j:" + std::to_string(j), e);
    }
}

void TRequestStore::RefuseTexts(const std::string* request, const std::vector<std::string>* answers,
                                std::uint8_t type, const std::string* description, const std::string* name) const {
    const auto refuse = [](const std::string& message) {
        if (!message.empty()) throw Exception(message);
    };
    if (rules_ != nullptr) {
        if (request != nullptr) refuse(rules_->RequestRefusal(*request));
        if (answers != nullptr)
            for (const std::string& answer : *answers) refuse(rules_->AnswerRefusal(answer, type));
        if (description != nullptr) refuse(rules_->NameRefusal(*description));
        if (name != nullptr) refuse(rules_->NameRefusal(*name));
    }
    // Without growth the store's own checks come in their places: nothing grows before them.
    if (!growth_) return;
    // A growth takes no text longer than a load would.
    const std::int32_t longest = growth_->MaxTextChars;
    if (request != nullptr) CheckRequestText(*request, longest);
    if (answers != nullptr)
        for (const std::string& answer : *answers) CheckAnswerText(answer, longest);
}

bool TRequestStore::AddRequest(const std::string& request, const std::vector<std::string>& answers,
                               const std::string& description, std::int32_t activationIndex,
                               std::uint8_t type) {
    try {
        RequireTables();
        TStoreLimits need = TextNeed(request, &answers, description);
        need.MaxReqCount = editRequests_->Count + 1;
        // A full table that cannot grow refuses before any other check.
        if (editRequests_->Count >= editRequests_->Capacity && !CouldHold(OneMoreRequest(*editRequests_)))
            throw Exception(kNoRequestSpace);
        if (request.empty() || answers.empty()) return false;
        if (answers.front().empty()) return false;
        if (Find(*editRequests_, PackFunction(request, 0)) >= 0) return false;
        // Every text is checked before the tables may grow: a refused request changes nothing.
        RefuseTexts(&request, &answers, type, &description, nullptr);
        MakeRoom(need);
        TAllRequest& table = *editRequests_;
        if (table.Count >= table.Capacity) throw Exception(kNoRequestSpace);

        TAnsReqItem& item = *workItem_;
        item.SetValue(kPlainText, request);
        item.Type = type;
        item.SetAnswers(answers); // refuses more lines than there are answer slots
        if (Longer(description, limits_.MaxDescrLen)) throw Exception("Overlong Request description!");
        item.Description.assign(description);
        item.ActivationIndex = activationIndex;

        InsertItem(table, item);
        Publish();
        return true;
    } catch (const std::exception& e) {
        throw Exception::Prefixed("AddRequest (D=" + description + ",R=" + request + "):\n", e);
    }
}

bool TRequestStore::AddActivations(const std::string& name, const std::string& request,
                                   const std::vector<std::string>& answers, const std::string& description) {
    std::int32_t i = -1;
    std::int32_t j = -1;
    try {
        RequireTables();
        i = FindActivation(*editActivations_, name);
        const bool exists = i < editActivations_->Count;
        {
            // Room for what the edit takes: the request and its answers only where they go in (as
            // the next step, or as the request entry the activation starts with), and the name
            // and the description, which are checked against the description limit either way.
            const bool adds = !request.empty() && !answers.empty() && !answers.front().empty() &&
                              Find(*editRequests_, PackFunction(request, 0)) < 0;
            TStoreLimits need = exists || adds ? TextNeed(request, &answers, description)
                                               : TextNeed({}, nullptr, description);
            need.MaxDescrLen = std::max(need.MaxDescrLen, Chars(name));
            // A full request table refuses the registration below even for a request it holds.
            const bool requestsFull = editRequests_->Count >= editRequests_->Capacity;
            if (adds || requestsFull) need.MaxReqCount = editRequests_->Count + 1;
            if (exists)
                need.ActAnsMaxCount = editActivations_->Items[i].Count + 1;
            else
                need.ActMaxCount = editActivations_->Count + 1;
            if (!exists && editActivations_->Count >= editActivations_->Capacity) {
                TStoreLimits oneMore = TStoreLimits::None();
                oneMore.ActMaxCount = editActivations_->Count + 1;
                if (!CouldHold(oneMore)) throw Exception(kNoActivationSpace);
            }
            // The step's texts are checked before the tables may grow.
            RefuseTexts(&request, &answers, RequestType::Activation, &description, &name);
            MakeRoom(need);
        }
        if (!exists && editActivations_->Count >= editActivations_->Capacity) throw Exception(kNoActivationSpace);
        if (Longer(name, limits_.MaxDescrLen)) throw Exception("Overlong Activation description!");
        if (Longer(description, limits_.MaxDescrLen)) throw Exception("Overlong Request description!");

        AddRequest(request, answers, description, i, RequestType::Activation); // an existing entry stays

        TActivations& activations = *editActivations_;
        if (exists) {
            TActivationItem& activation = activations.Items[i];
            j = activation.Count;
            if (j >= activation.Capacity)
                throw Exception("No more space for new request in this activation! Increase ActAnsMaxCount in settings.ini!");
            activations.Touch(i);
            TActAnsItem& step = activation.Steps[j];
            step.SetValue(kPlainText, request);
            step.SetAnswers(answers);
            step.Description.assign(description);
            ++activation.Count;
        } else {
            activations.Touch(i);
            TActivationItem& activation = activations.Items[i];
            activation.Name.assign(name);
            activation.Count = 0;
            ++activations.Count;
        }
        Publish();
        return true;
    } catch (const std::exception& e) {
        throw Exception::Prefixed("AddActivations (D=" + name + ",R=" + request + ",...) i = " + std::to_string(i) +
                                      " j = " + std::to_string(j) + "\n",
                                  e);
    }
}

bool TRequestStore::UpdateRequest(const std::string& request, const std::vector<std::string>* answers,
                                  const std::string& description) {
    RequireTables();
    const std::string wire = PackFunction(request, 0);
    const std::int32_t found = Find(*editRequests_, wire);
    if (found < 0) return false;
    // The texts are checked before the tables may grow: a refused edit changes nothing.
    RefuseTexts(nullptr, answers, editRequests_->Items[static_cast<std::size_t>(found)].Type, &description, nullptr);
    MakeRoom(TextNeed({}, answers, description));
    TAllRequest& table = *editRequests_;
    const std::int32_t position = Find(table, wire);
    table.Touch(position);
    TAnsReqItem& entry = table.Items[static_cast<std::size_t>(position)];
    if (answers != nullptr) entry.SetAnswers(*answers);
    if (Longer(description, limits_.MaxDescrLen)) throw Exception("Overlong Request description!");
    if (!description.empty()) entry.Description.assign(description);
    Publish();
    return true;
}

bool TRequestStore::DeleteActivation(const std::string& name) {
    RequireTables();
    TActivations& activations = *editActivations_;
    TAllRequest& requests = *editRequests_;
    const std::int32_t i = FindActivation(activations, name);
    if (i == activations.Count) return false;

    requests.RemoveIf([i](const TAnsReqItem& entry) { return entry.ActivationIndex == i; });
    for (std::int32_t r = 0; r < requests.Count; ++r) {
        TAnsReqItem& entry = requests.Items[static_cast<std::size_t>(r)];
        if (entry.ActivationIndex > i) {
            requests.Touch(r);
            --entry.ActivationIndex;
        }
    }

    for (std::int32_t k = i; k + 1 < activations.Count; ++k) {
        activations.Touch(k);
        activations.Items[static_cast<std::size_t>(k)].CopyFrom(activations.Items[static_cast<std::size_t>(k) + 1]);
    }
    --activations.Count;

    Publish();
    return true;
}
