/*
 * Implements the window's store edits over the engine's request store. StoreEdits passes each add,
 * update and delete to the store unchanged, and it reads entries back from the edit table by the
 * packed form of a request. ExchangeRefusal checks a request and its answers against the message
 * rules before they reach the file or the store.
 */
#include "SimulationEdits.h"

#include "FrameCodec.h"
#include "MessageRules.h"
#include "StoreOperations.h"

namespace {

constexpr int EditTable = 1; // the store's table the pages edit, published to the live one

} // namespace

std::string ExchangeRefusal(const MessageRules& rules, const std::string& request, const TStringList& answers,
                            std::uint8_t type) {
    // The request is checked before any answer, so a bad request is reported even when an answer
    // is bad too. The flag given to Message differs between a request refusal and an answer
    // refusal.
    if (const MessageFault fault = rules.CheckRequest(request)) return fault.Message(true);
    for (const std::string& answer : answers)
        if (const MessageFault fault = rules.CheckAnswer(answer, type)) return fault.Message(false);
    return {};
}

bool StoreEdits::AddRequest(const std::string& request, const TStringList& answers, const std::string& description,
                            std::int32_t activationIndex, std::uint8_t type) {
    return store_.AddRequest(request, answers, description, activationIndex, type);
}

bool StoreEdits::AddActivations(const std::string& name, const std::string& request, const TStringList& answers,
                                const std::string& description) {
    return store_.AddActivations(name, request, answers, description);
}

bool StoreEdits::UpdateRequest(const std::string& request, const TStringList* answers,
                               const std::string& description) {
    return store_.UpdateRequest(request, answers, description);
}

bool StoreEdits::DeleteActivation(const std::string& name) { return store_.DeleteActivation(name); }

bool StoreEdits::HoldsRequest(const std::string& request) {
    // The request is packed with PackFunction(request, 0) into the key the store indexes by.
    // HoldsRequest and Answers build the same key, so they agree on which entry matches.
    return store_.RequestIndex(PackFunction(request, 0), EditTable) != nullptr;
}

std::optional<TStringList> StoreEdits::Answers(const std::string& request) {
    // Every edit is published at once: the edit table holds what the live one answers with.
    const TAnsReqItem* entry = store_.RequestIndex(PackFunction(request, 0), EditTable);
    if (entry == nullptr) return std::nullopt;
    TStringList answers;
    // The loop is bounded by both AnswerCount and the vector's size, so a count above the stored
    // answers never reads past them. Only the PlainText of each answer is returned.
    for (std::int32_t a = 0; a < entry->AnswerCount && a < static_cast<std::int32_t>(entry->Answers.size()); ++a)
        answers.push_back(entry->Answers[static_cast<std::size_t>(a)].PlainText);
    return answers;
}

std::int32_t StoreEdits::DescriptionLimit() { return store_.Limits().MaxDescrLen; }
