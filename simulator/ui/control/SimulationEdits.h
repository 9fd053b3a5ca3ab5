#pragma once
// The loaded simulation's store as the window's pages edit it: one interface, implemented once
// over the engine's request store (StoreEdits). The controller hands it out (Edits()) while a
// simulation's engine runs, and none while a load replaces it or after Reset: a page asks for it
// at each edit, and without one edits the simulation file alone. Every call publishes at once
// (the store's own rule), so the answer loop answers with the change from the next request.
//
// Calls, results and failures are the store's (StoreOperations.h): requests and answers in file
// form; false for a refusal without change; a refused text (MessageRules) raises before any table
// or limit changes.
#include "StringList.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class MessageRules;
class TRequestStore;

// How the editors raise a message box: the window shows the text and returns when it is closed.
using MessageFunction = std::function<void(const std::string&)>;

class SimulationEdits {
public:
    virtual ~SimulationEdits() = default;
    // False: refused without change (an empty request or first answer, or a request whose wire
    // text begins with a stored one).
    virtual bool AddRequest(const std::string& request, const TStringList& answers, const std::string& description,
                            std::int32_t activationIndex, std::uint8_t type) = 0;
    virtual bool AddActivations(const std::string& name, const std::string& request, const TStringList& answers,
                                const std::string& description) = 0;
    // The stored entry the request matches: given answers (nullptr: the stored ones stay) replace
    // its answers, a description that is not empty replaces its own. False: no such entry.
    virtual bool UpdateRequest(const std::string& request, const TStringList* answers,
                               const std::string& description) = 0;
    virtual bool DeleteActivation(const std::string& name) = 0;
    // Whether the store holds an entry the request matches (one UpdateRequest would change and
    // AddRequest would refuse for).
    virtual bool HoldsRequest(const std::string& request) = 0;
    // The answers of the entry the request matches, in file form, as the answer loop gives them
    // from the next request; nothing when the store holds no entry for it.
    virtual std::optional<TStringList> Answers(const std::string& request) = 0;
    // The longest description the store takes now (it grows with the edits).
    virtual std::int32_t DescriptionLimit() = 0;
};

// Where an editor finds the store edits of the moment; null: none.
using EditsSource = std::function<SimulationEdits*()>;

// The first refusal the store would give a request and its answers (of the entry type given),
// the request first, then the answers in order; empty when the rules take them all. An editor
// asks before it writes the file or the store, so that neither holds half an edit.
std::string ExchangeRefusal(const MessageRules& rules, const std::string& request, const TStringList& answers,
                            std::uint8_t type);

class StoreEdits final : public SimulationEdits {
public:
    explicit StoreEdits(TRequestStore& store) : store_(store) {}

    bool AddRequest(const std::string& request, const TStringList& answers, const std::string& description,
                    std::int32_t activationIndex, std::uint8_t type) override;
    bool AddActivations(const std::string& name, const std::string& request, const TStringList& answers,
                        const std::string& description) override;
    bool UpdateRequest(const std::string& request, const TStringList* answers,
                       const std::string& description) override;
    bool DeleteActivation(const std::string& name) override;
    bool HoldsRequest(const std::string& request) override;
    std::optional<TStringList> Answers(const std::string& request) override;
    std::int32_t DescriptionLimit() override;

private:
    TRequestStore& store_;
};
