// The store's editing operations driven by random edit sequences, as the window's editors make
// them (growth allowed, the rules of a protocol given), against a small model of what the
// operations are to do: a request table kept in order with its prefix look-up, activations with
// their steps. Many edits are refused on purpose: texts with a character that is no hex digit,
// half a byte or more than the protocol carries, names and descriptions with a line break, and
// more than the room a growth may take. After every edit the store's edit and live tables hold
// what the model holds, and a refused edit leaves the limits as they were; the one refusal that
// keeps a change is the step a full activation cannot take, whose request stays registered.
#include "StoreOperations.h"
#include "StoreTestSupport.h"

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The rules of a protocol whose messages hold at most six bytes.
constexpr std::size_t LongestMessageDigits = 12;

class SmallProtocolRules final : public TTextRules {
public:
    std::string RequestRefusal(const std::string& plain) const override { return Refusal(plain); }
    std::string AnswerRefusal(const std::string& plain, std::uint8_t) const override { return Refusal(plain); }
    std::string NameRefusal(const std::string& text) const override {
        return text.find('\n') == std::string::npos ? std::string() : "A line break!";
    }

private:
    static std::string Refusal(const std::string& text) {
        if (text.find_first_not_of("0123456789abcdef") != std::string::npos) return "Not a hex digit!";
        if (text.size() > LongestMessageDigits) return "Too long for the protocol!";
        return {};
    }
};

// The most room a growth may take (the store's Holds); texts are bounded by the rules.
constexpr std::int32_t MostRequests = 40;
constexpr std::int32_t MostAnswers = 4;
constexpr std::int32_t MostActivations = 3;
constexpr std::int32_t MostSteps = 3;
constexpr std::int32_t MostDescription = 20;

// Room for little at the start: nearly every edit that goes in grows the tables.
constexpr TStoreLimits StartLimits{.MaxReqLen = 4, .MaxAnsLen = 4, .MaxDescrLen = 4, .MultiAnswerNum = 1,
                                   .MaxReqCount = 2, .ActMaxCount = 1, .ActAnsMaxCount = 1};

TStoreGrowth Growth() {
    TStoreGrowth g;
    g.MemoryInc = 1.25f;
    g.MaxTextChars = 2 * 4095;
    g.Holds = [](const TStoreLimits& l) {
        return l.MaxReqCount <= MostRequests && l.MultiAnswerNum <= MostAnswers && l.ActMaxCount <= MostActivations &&
               l.ActAnsMaxCount <= MostSteps && l.MaxDescrLen <= MostDescription;
    };
    return g;
}

struct Entry {
    std::string Request;
    Lines Answers;
    std::string Description;
    std::int32_t Activation = -1;
    std::uint8_t Type = RequestType::PSI;
    bool operator==(const Entry&) const = default;
};
struct Step {
    std::string Request;
    Lines Answers;
    std::string Description;
    bool operator==(const Step&) const = default;
};
struct Activation {
    std::string Name;
    std::vector<Step> Steps;
    bool operator==(const Activation&) const = default;
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.Request << " [";
    for (const std::string& a : e.Answers) *os << a << " ";
    *os << "] '" << e.Description << "' " << e.Activation << " " << int(e.Type);
}
void PrintTo(const Activation& a, std::ostream* os) {
    *os << a.Name << ":";
    for (const Step& s : a.Steps) *os << " " << s.Request;
}

// What the operations are to do, written plainly.
struct Model {
    std::vector<Entry> Entries; // in the order of their wire texts (pack pair 2: the plain texts)
    std::vector<Activation> Activations;

    // The look-up: a binary search for an entry whose text the given one begins with.
    const Entry* Find(const std::string& text) const {
        std::int64_t low = 0;
        std::int64_t high = static_cast<std::int64_t>(Entries.size()) - 1;
        while (low <= high) {
            const std::int64_t middle = (low + high) / 2;
            const std::string& stored = Entries[static_cast<std::size_t>(middle)].Request;
            int order = 0;
            for (std::size_t i = 0; i < stored.size() && order == 0; ++i) {
                const auto s = static_cast<unsigned char>(stored[i]);
                const auto t = i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
                if (s != t) order = s > t ? 1 : -1;
            }
            if (order == 0) return &Entries[static_cast<std::size_t>(middle)];
            if (order < 0) low = middle + 1;
            else high = middle - 1;
        }
        return nullptr;
    }
    Entry* Find(const std::string& text) { return const_cast<Entry*>(static_cast<const Model&>(*this).Find(text)); }

    void Insert(Entry e) {
        auto at = std::upper_bound(Entries.begin(), Entries.end(), e.Request,
                                   [](const std::string& t, const Entry& x) { return t < x.Request; });
        Entries.insert(at, std::move(e));
    }
    std::int32_t IndexOf(const std::string& name) const {
        for (std::size_t i = 0; i < Activations.size(); ++i)
            if (Activations[i].Name == name) return static_cast<std::int32_t>(i);
        return static_cast<std::int32_t>(Activations.size());
    }
};

bool Hex(const std::string& text) { return text.find_first_not_of("0123456789abcdef") == std::string::npos; }
bool Carried(const std::string& text) { return Hex(text) && text.size() % 2 == 0 && text.size() <= LongestMessageDigits; }
bool NameAllowed(const std::string& text) { return text.find('\n') == std::string::npos; }

// What the store's tables hold, in the model's terms.
std::vector<Entry> EntriesOf(const TAllRequest& table) {
    std::vector<Entry> entries;
    for (std::int32_t p = 0; p < table.Count; ++p) {
        const TAnsReqItem& item = table.Items[static_cast<std::size_t>(p)];
        Entry e{item.PlainText, {}, item.Description, item.ActivationIndex, item.Type};
        for (std::int32_t a = 0; a < item.AnswerCount; ++a) e.Answers.push_back(item.Answers[static_cast<std::size_t>(a)].PlainText);
        entries.push_back(std::move(e));
    }
    return entries;
}
std::vector<Activation> ActivationsOf(const TActivations& table) {
    std::vector<Activation> activations;
    for (std::int32_t i = 0; i < table.Count; ++i) {
        const TActivationItem& item = table.Items[static_cast<std::size_t>(i)];
        Activation a{item.Name, {}};
        for (std::int32_t k = 0; k < item.Count; ++k) {
            const TActAnsItem& s = item.Steps[static_cast<std::size_t>(k)];
            Step step{s.PlainText, {}, s.Description};
            for (std::int32_t j = 0; j < s.AnswerCount; ++j) step.Answers.push_back(s.Answers[static_cast<std::size_t>(j)].PlainText);
            a.Steps.push_back(std::move(step));
        }
        activations.push_back(std::move(a));
    }
    return activations;
}

class StoreModelTest : public PackPairTest {
protected:
    void SetUp() override {
        PackPairTest::SetUp();
        Select(2); // the wire text is the plain text
        store.CreateStructures(StartLimits);
        store.SetRules(&rules);
        store.AllowGrowth(Growth());
    }

    // A text of pieces; now and then one with a character that is no hex digit, half a byte, or
    // more bytes than the protocol carries.
    std::string Text(const char* first) {
        static const Lines pieces = {"10", "1a", "22", "31", "f1", "0b", "c4", "7e"};
        std::string t = first;
        const int n = static_cast<int>(random() % 3);
        for (int k = 0; k < n; ++k) t += pieces[random() % pieces.size()];
        switch (random() % 12) {
        case 0: t += "z1"; break;
        case 1: t += "1"; break;
        case 2: t += "22f1a0b0"; break;
        default: break;
        }
        return t;
    }
    Lines Answers() {
        Lines a;
        const int n = 1 + static_cast<int>(random() % (MostAnswers + 1)); // one more than a growth takes, now and then
        for (int k = 0; k < n; ++k) a.push_back(Text("5a"));
        for (std::string& answer : a)
            if (answer.size() % 2 == 0 && random() % 2 == 0) answer[0] = '6';
        return a;
    }
    std::string Description() {
        switch (random() % 10) {
        case 0: return std::string(MostDescription + 3, 'd'); // beyond any growth
        case 1: return "two\nlines";
        default: return "d" + std::to_string(random() % 1000);
        }
    }

    std::mt19937 random{2026};
    SmallProtocolRules rules;
    TRequestStore store;
    Model model;
};

} // namespace

TEST_F(StoreModelTest, RandomEditsAgreeWithTheModelAndARefusedEditChangesNothing) {
    const Lines names = {"A", "B", "C", "D", "E\nF"};
    int refused = 0;
    int kept = 0;
    int fullSeen = 0;
    for (int step = 0; step < 2000; ++step) {
        const TStoreLimits before = store.Limits();
        const Model was = model;
        bool refusalKeepsChanges = false; // the step of a full activation: its request stays
        std::string failure;
        const unsigned kind = random() % 10;
        std::string trace;

        if (kind < 3) {
            const std::string request = random() % 20 == 0 ? std::string() : Text("21");
            const Lines answers = Answers();
            const std::string description = Description();
            trace = "AddRequest " + request;
            // The model: a request that would be added is held to the rules, then to the room.
            const bool adds = !request.empty() && model.Find(request) == nullptr;
            bool ok = adds;
            if (adds) {
                const bool texts = Carried(request) &&
                                   std::all_of(answers.begin(), answers.end(), Carried) && NameAllowed(description);
                const bool room = static_cast<std::int32_t>(model.Entries.size()) + 1 <= MostRequests &&
                                  static_cast<std::int32_t>(answers.size()) <= MostAnswers &&
                                  static_cast<std::int32_t>(description.size()) <= MostDescription;
                ok = texts && room;
                if (ok) model.Insert({request, answers, description, -1, RequestType::PSI});
            }
            // A table at the most room refuses any request first, one it holds too.
            const bool full = static_cast<std::int32_t>(was.Entries.size()) >= MostRequests;
            bool result = false;
            failure = MessageOf([&] { result = store.AddRequest(request, answers, description, -1, RequestType::PSI); });
            const bool raised = failure != "(no failure)";
            EXPECT_EQ(raised, full || (adds && !ok)) << trace << ": " << failure;
            EXPECT_EQ(result, ok && !full) << trace;
        } else if (kind < 7) {
            const std::string name = names[random() % names.size()];
            const std::string request = Text("31");
            const Lines answers = Answers();
            const std::string description = Description();
            trace = "AddActivations " + name + " " + request;
            const std::int32_t i = model.IndexOf(name);
            const bool exists = i < static_cast<std::int32_t>(model.Activations.size());
            const bool adds = model.Find(request) == nullptr;
            bool ok = Carried(request) && std::all_of(answers.begin(), answers.end(), Carried) &&
                      NameAllowed(description) && NameAllowed(name) &&
                      static_cast<std::int32_t>(std::max(name.size(), description.size())) <= MostDescription &&
                      (exists || static_cast<std::int32_t>(model.Activations.size()) + 1 <= MostActivations);
            // The request entry it starts with, or its next step, takes the answers.
            if (ok && (exists || adds)) ok = static_cast<std::int32_t>(answers.size()) <= MostAnswers;
            // The request table at the most room refuses the registration, one it holds too.
            if (ok) ok = static_cast<std::int32_t>(model.Entries.size()) < MostRequests;
            bool full = false;
            if (ok) {
                if (adds) model.Insert({request, answers, description, i, RequestType::Activation});
                if (exists) {
                    Activation& a = model.Activations[static_cast<std::size_t>(i)];
                    full = static_cast<std::int32_t>(a.Steps.size()) + 1 > MostSteps;
                    if (!full) a.Steps.push_back({request, answers, description});
                } else {
                    model.Activations.push_back({name, {}});
                }
            }
            refusalKeepsChanges = full && adds;
            if (full) ++fullSeen;
            failure = MessageOf([&] { store.AddActivations(name, request, answers, description); });
            EXPECT_EQ(failure != "(no failure)", !ok || full) << trace << ": " << failure;
        } else if (kind < 9) {
            const std::string request = random() % 2 == 0 && !model.Entries.empty()
                                            ? model.Entries[random() % model.Entries.size()].Request
                                            : Text("21");
            const bool withAnswers = random() % 4 != 0;
            const Lines answers = Answers();
            // A description the store could not take after the answers are set keeps them unpublished:
            // descriptions here are ones it takes, or ones refused before anything changes.
            std::string description = Description();
            if (description.size() > static_cast<std::size_t>(MostDescription)) description.clear();
            trace = "UpdateRequest " + request;
            Entry* entry = model.Find(request);
            bool ok = entry != nullptr;
            if (entry != nullptr) {
                ok = NameAllowed(description) &&
                     (!withAnswers || (std::all_of(answers.begin(), answers.end(), Carried) &&
                                       static_cast<std::int32_t>(answers.size()) <= MostAnswers));
                if (ok) {
                    if (withAnswers) entry->Answers = answers;
                    if (!description.empty()) entry->Description = description;
                }
            }
            bool result = false;
            failure = MessageOf([&] { result = store.UpdateRequest(request, withAnswers ? &answers : nullptr, description); });
            EXPECT_EQ(failure != "(no failure)", entry != nullptr && !ok) << trace << ": " << failure;
            EXPECT_EQ(result, ok) << trace;
        } else {
            const std::string name = names[random() % 4];
            trace = "DeleteActivation " + name;
            const std::int32_t i = model.IndexOf(name);
            const bool exists = i < static_cast<std::int32_t>(model.Activations.size());
            if (exists) {
                std::erase_if(model.Entries, [i](const Entry& e) { return e.Activation == i; });
                for (Entry& e : model.Entries)
                    if (e.Activation > i) --e.Activation;
                model.Activations.erase(model.Activations.begin() + i);
            }
            bool result = false;
            failure = MessageOf([&] { result = store.DeleteActivation(name); });
            EXPECT_EQ(failure, "(no failure)") << trace;
            EXPECT_EQ(result, exists) << trace;
        }

        const bool wasRefused = failure != "(no failure)";
        if (wasRefused) {
            ++refused;
            if (refusalKeepsChanges) ++kept;
            // Nothing but what the refusal may keep changed: neither the limits nor the tables.
            if (!refusalKeepsChanges) {
                EXPECT_EQ(store.Limits(), before) << trace << ": " << failure;
                EXPECT_EQ(model.Entries, was.Entries) << trace;
            }
        }
        const TRequestStore& edited = store;
        ASSERT_EQ(EntriesOf(edited.EditRequests()), model.Entries) << "step " << step << ": " << trace;
        ASSERT_EQ(ActivationsOf(edited.EditActivations()), model.Activations) << "step " << step << ": " << trace;
        const TTablesLock held = store.LockTables();
        ASSERT_EQ(EntriesOf(store.LiveRequests(held)), model.Entries) << "step " << step << ": " << trace;
        ASSERT_EQ(ActivationsOf(store.LiveActivations(held)), model.Activations) << "step " << step << ": " << trace;
    }
    // The sequence met both kinds of refusal often.
    EXPECT_GT(refused, 200);
    EXPECT_GT(kept, 0) << fullSeen << " full, " << model.Activations.size() << " activations";
}
