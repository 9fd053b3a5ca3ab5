/*
 * Implements the store's entries and tables. Each request or answer keeps its text in two forms,
 * wire and plain, and derives one from the other with the codec's pack and unpack routines. A copy
 * reuses the wire text while the codec generation is unchanged and repacks from the plain text
 * otherwise. The request table has fixed slots and an order vector that maps sorted positions to
 * slots, so an insertion rotates indices instead of moving entries. Change records list the
 * touched slots and the changed order range, which lets CopyChangesFrom copy only what an edit
 * changed.
 */
#include "UDStructures.h"

#include "Exception.h"
#include "FrameCodec.h"

#include <algorithm>
#include <functional>

namespace {

// Every constructor passes its limits through here, so a negative limit throws before any slot is
// built; zero passes.
std::int32_t Checked(std::int32_t limit) {
    if (limit < 0) throw Exception("Invalid store limits!");
    return limit;
}

std::size_t Room(std::int32_t limit) { return static_cast<std::size_t>(limit); }

bool Longer(const std::string& text, std::int32_t limit) { return text.size() > Room(limit); }

constexpr const char* kOddRequest = "Invalid request value! Odd number of digits!";
constexpr const char* kOverlongRequest = "Overlong Request ";
constexpr const char* kOddAnswer = "Invalid answer value! Odd number of digits!";
constexpr const char* kOverlongAnswer = "Overlong Answer ";

// The two checks of a text set into a request or an answer, in their order.
void CheckText(const std::string& text, std::int32_t limit, const char* oddMessage, const char* overlongPrefix) {
    // The odd length is checked first: "ABC" with limit 2 gives the odd-digits message, not the
    // overlong one.
    if (text.size() % 2 != 0) throw Exception(oddMessage);
    if (Longer(text, limit)) throw Exception(overlongPrefix + text);
}

// Any kind other than wire or plain throws, for reads as well as sets.
const std::string& FormOf(int kind, const std::string& wire, const std::string& plain) {
    if (kind == kWireText) return wire;
    if (kind == kPlainText) return plain;
    throw Exception("Bad type parameter!");
}

// Sets the given form and derives the other with the selected routine. The derived form comes
// first, so a failing routine leaves both as they were; the given form is stored before the
// derived one, since the text may be one of the item's own. Returns the generation of the pack
// routine that made the wire text, 0 when the wire text was given.
std::uint64_t SetForms(int kind, const std::string& text, std::uint8_t selector, std::string& wire,
                       std::string& plain) {
    // The generation is read before packing. If the codec changes during PackFunction, the stored
    // generation is already old, StillPacked fails, and a later copy repacks.
    if (kind == kPlainText) {
        const std::uint64_t generation = CodecGeneration(); // read before packing
        const std::string derived = PackFunction(text, selector);
        plain.assign(text);
        wire.assign(derived);
        return generation;
    }
    if (kind == kWireText) {
        const std::string derived = UnPackFunction(text, selector);
        wire.assign(text);
        plain.assign(derived);
        return 0;
    }
    throw Exception("Bad type parameter!");
}

// A wire text packed under this generation is what packing its plain text again would give.
bool StillPacked(std::uint64_t packedUnder) { return packedUnder != 0 && packedUnder == CodecGeneration(); }

// Entries 0 to source Count - 1 into the table's own slots, then Count.
template <class Table>
void CopyTable(Table& into, const Table& source) {
    // Throws before writing anything; entries of the target beyond the source's Count stay as they
    // were.
    if (source.Count > into.Capacity) throw Exception("Too many entries to copy!");
    for (std::int32_t i = 0; i < source.Count; ++i) into.Items[i].CopyFrom(source.Items[i]);
    into.Count = source.Count;
}

// The order of an empty table: position i names slot i, so every slot is free and in order.
std::vector<std::int32_t> Identity(std::int32_t n) {
    std::vector<std::int32_t> order(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    return order;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One byte per pair of characters, read as up to two leading hex digits; a pair that does not
// start with a hex digit gives 0.
void ParseBytes(const std::string& text, std::vector<std::uint8_t>& bytes) {
    // Example: "1A2" gives two bytes, 26 and 2. "G1" gives 0 and "1G" gives 1, because reading
    // stops at the first character that is not a hex digit.
    bytes.resize((text.size() + 1) / 2);
    for (std::size_t pair = 0; pair < bytes.size(); ++pair) {
        unsigned value = 0;
        for (std::size_t k = 2 * pair; k < text.size() && k < 2 * pair + 2; ++k) {
            const int digit = HexDigit(text[k]);
            if (digit < 0) break;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        bytes[pair] = static_cast<std::uint8_t>(value);
    }
}

} // namespace

std::string_view RequestTypeName(std::uint8_t code) {
    // Codes past the names table give an empty view.
    return code < RequestTypeNames.size() ? RequestTypeNames[code] : std::string_view();
}

void CheckRequestText(const std::string& text, std::int32_t limit) {
    CheckText(text, limit, kOddRequest, kOverlongRequest);
}

void CheckAnswerText(const std::string& text, std::int32_t limit) {
    CheckText(text, limit, kOddAnswer, kOverlongAnswer);
}

// ---- TAnswer ----

TAnswer::TAnswer(std::int32_t answerLimit, TextRoom room) : MaxLen(Checked(answerLimit)) {
    // OnDemand reserves nothing, and the strings grow when set. Otherwise the wire room adds the
    // frame overhead, and the bytes take half of it, rounded up as ParseBytes counts them.
    if (room == TextRoom::OnDemand) return;
    PlainText.reserve(Room(MaxLen));
    WireText.reserve(Room(MaxLen) + kFrameOverheadChars);
    Bytes.reserve((Room(MaxLen) + kFrameOverheadChars + 1) / 2);
}

const std::string& TAnswer::GetValue(int kind) const { return FormOf(kind, WireText, PlainText); }

void TAnswer::SetValue(int kind, const std::string& text) {
    CheckAnswerText(text, MaxLen);
    // Answers pack with selector 1 and requests with selector 0.
    const std::uint64_t packedUnder = SetForms(kind, text, 1, WireText, PlainText);
    // The bytes are parsed again at every set, so ByteCount always matches the current wire text.
    ParseBytes(WireText, Bytes);
    ByteCount = static_cast<std::int32_t>(Bytes.size());
    packedUnder_ = packedUnder;
}

void TAnswer::CopyFrom(const TAnswer& source) {
    // In both branches the source's plain text is checked against this answer's MaxLen, so copying
    // into an answer with a smaller limit throws.
    if (!StillPacked(source.packedUnder_)) {
        SetValue(kPlainText, source.PlainText);
        return;
    }
    CheckAnswerText(source.PlainText, MaxLen);
    PlainText = source.PlainText;
    WireText = source.WireText;
    Bytes = source.Bytes;
    ByteCount = source.ByteCount;
    packedUnder_ = source.packedUnder_;
}

// ---- TBaseItem ----

TBaseItem::TBaseItem(const TStoreLimits& limits, TextRoom room)
    : MaxLen(Checked(limits.MaxReqLen)), MaxAnswers(Checked(limits.MultiAnswerNum)),
      answerLimit_(limits.MaxAnsLen) {
    // The description limit is only checked here; the description itself is reserved at the end.
    Checked(limits.MaxDescrLen);
    if (MaxAnswers > 0) Checked(answerLimit_); // as building the answer slots would
    if (room == TextRoom::OnDemand) return;
    Answers.reserve(Room(MaxAnswers));
    for (std::int32_t i = 0; i < MaxAnswers; ++i) Answers.emplace_back(answerLimit_, room);
    WireText.reserve(Room(MaxLen) + kFrameOverheadChars);
    PlainText.reserve(Room(MaxLen));
    Description.reserve(Room(limits.MaxDescrLen));
}

const std::string& TBaseItem::GetValue(int kind) const { return FormOf(kind, WireText, PlainText); }

void TBaseItem::SetValue(int kind, const std::string& text) {
    CheckRequestText(text, MaxLen);
    packedUnder_ = SetForms(kind, text, 0, WireText, PlainText);
}

// Only raises limits, never lowers them. Existing answers take the larger answer limit, and slots
// added later by BuildAnswers are built with it.
void TBaseItem::Widen(std::int32_t requestLimit, std::int32_t answerLimit, std::int32_t answerSlots) {
    // The answer path calls this at every look-up; nearly always nothing has grown.
    if (MaxLen >= requestLimit && answerLimit_ >= answerLimit && MaxAnswers >= answerSlots) return;
    MaxLen = std::max(MaxLen, requestLimit);
    MaxAnswers = std::max(MaxAnswers, answerSlots);
    answerLimit_ = std::max(answerLimit_, answerLimit);
    for (TAnswer& answer : Answers) answer.MaxLen = std::max(answer.MaxLen, answerLimit_);
}

// Only appends slots, built with OnDemand room; slots beyond AnswerCount keep their earlier texts.
void TBaseItem::BuildAnswers(std::size_t count) {
    if (Answers.size() >= count) return;
    Answers.reserve(count);
    while (Answers.size() < count) Answers.emplace_back(answerLimit_, TextRoom::OnDemand);
}

void TBaseItem::SetAnswers(const std::vector<std::string>& lines) {
    // The count is checked before anything changes.
    if (lines.size() > Room(MaxAnswers)) throw Exception("Too large Multi Answer Number!");
    // The answers' own checks first, so a bad line leaves every answer as it was.
    for (const std::string& line : lines) CheckAnswerText(line, answerLimit_);
    BuildAnswers(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) Answers[i].SetValue(kPlainText, lines[i]);
    AnswerCount = static_cast<std::int32_t>(lines.size());
}

void TBaseItem::CopyFrom(const TBaseItem& source) {
    // The count is checked before anything is written.
    if (source.AnswerCount > MaxAnswers) throw Exception("Too large Multi Answer Number!");
    if (StillPacked(source.packedUnder_)) {
        CheckRequestText(source.PlainText, MaxLen);
        PlainText = source.PlainText;
        WireText = source.WireText;
        packedUnder_ = source.packedUnder_;
    } else {
        SetValue(kPlainText, source.PlainText);
    }
    // The target may have fewer answer slots than the source uses, so enough are built first.
    BuildAnswers(Room(source.AnswerCount));
    for (std::int32_t i = 0; i < source.AnswerCount; ++i) Answers[i].CopyFrom(source.Answers[i]);
    AnswerCount = source.AnswerCount;
    Description.assign(source.Description);
    Type = source.Type;
}

// Compares only over this entry's wire length, with a shorter text padded by zero bytes. A text
// that begins with the stored one compares equal, which is what the prefix search relies on.
// Stored "0102" against "010203" gives 0; against "01" it gives 1.
int TBaseItem::CompareWire(std::string_view text) const {
    for (std::size_t i = 0; i < WireText.size(); ++i) {
        const auto stored = static_cast<unsigned char>(WireText[i]);
        const auto other = i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
        if (stored != other) return stored > other ? 1 : -1;
    }
    return 0;
}

// ---- TAnsReqItem, TActAnsItem ----

void TAnsReqItem::CopyFrom(const TAnsReqItem& source) {
    TBaseItem::CopyFrom(source);
    ActivationIndex = source.ActivationIndex;
}

TActAnsItem::TActAnsItem(const TStoreLimits& limits, TextRoom room) : TBaseItem(limits, room) {
    // Set after the base constructor, which leaves Type as it was.
    Type = RequestType::Activation;
}

// ---- TActivationItem ----

TActivationItem::TActivationItem(const TStoreLimits& limits) : Capacity(Checked(limits.ActAnsMaxCount)) {
    Checked(limits.MaxDescrLen);
    Steps.reserve(Room(Capacity));
    // Step slots are built with OnDemand room, so an empty activation costs little memory.
    for (std::int32_t i = 0; i < Capacity; ++i) Steps.emplace_back(limits, TextRoom::OnDemand);
}

void TActivationItem::CopyFrom(const TActivationItem& source) {
    // Throws before any step is copied; the name follows the steps.
    if (source.Count > Capacity) throw Exception("Too many steps to copy!");
    for (std::int32_t i = 0; i < source.Count; ++i) Steps[i].CopyFrom(source.Steps[i]);
    Name.assign(source.Name);
    Count = source.Count;
}

// ---- the change records ----

void TTableChanges::Slot(std::int32_t slot) {
    // Once the whole table is marked changed, single slots are not recorded. A slot touched twice
    // is listed twice.
    if (!all_) slots_.push_back(slot);
}

// Ranges merge into one covering range: (3,5) and then (8,9) give (3,9). An empty range is
// ignored, and a stored empty range is replaced.
void TTableChanges::Order(std::int32_t begin, std::int32_t end) {
    if (begin >= end) return;
    if (orderBegin_ >= orderEnd_) {
        orderBegin_ = begin;
        orderEnd_ = end;
        return;
    }
    orderBegin_ = std::min(orderBegin_, begin);
    orderEnd_ = std::max(orderEnd_, end);
}

void TTableChanges::Forget() {
    all_ = false;
    slots_.clear();
    orderBegin_ = orderEnd_ = 0;
}

// ---- TAllRequest, TActivations ----

bool TRequestSlots::Holds(const TAnsReqItem& item) const {
    // std::less gives a total order over pointers, which the built-in comparison of unrelated
    // pointers does not guarantee. The item is a slot exactly when its address lies in the slots'
    // range.
    const std::less<const TAnsReqItem*> before;
    const TAnsReqItem* first = slots_.data();
    return !slots_.empty() && !before(&item, first) && before(&item, first + slots_.size());
}

TAllRequest::TAllRequest(const TStoreLimits& limits) : Capacity(Checked(limits.MaxReqCount)) {
    Items.slots_.reserve(Room(Capacity));
    for (std::int32_t i = 0; i < Capacity; ++i) Items.slots_.emplace_back(limits, TextRoom::OnDemand);
    Items.order_ = Identity(Capacity);
}

void TAllRequest::CopyFrom(const TAllRequest& source) {
    // Tables of different capacity cannot share a slot layout, so entries are copied one by one.
    if (source.Capacity != Capacity) {
        CopyTable(*this, source);
        return;
    }
    if (source.Count > Capacity) throw Exception("Too many entries to copy!");
    // Only the slots in use are copied, each to the same slot, and then the whole order vector.
    // Both tables end with the same layout, which CopyChangesFrom relies on.
    for (std::int32_t p = 0; p < source.Count; ++p) {
        const std::int32_t slot = source.Items.order_[static_cast<std::size_t>(p)];
        Items.slots_[static_cast<std::size_t>(slot)].CopyFrom(source.Items.slots_[static_cast<std::size_t>(slot)]);
    }
    Items.order_ = source.Items.order_;
    Count = source.Count;
}

void TAllRequest::InsertCopy(std::int32_t position, const TAnsReqItem& item) {
    if (Count >= Capacity) throw Exception("No room in the table!");
    if (position < 0 || position > Count) throw Exception("Invalid table position!");
    std::vector<std::int32_t>& order = Items.order_;
    // Positions from Count onwards list the free slots. The item is copied before the order
    // changes, so a failing copy leaves the order and Count as they were.
    const std::int32_t slot = order[static_cast<std::size_t>(Count)]; // the first free slot
    Items.slots_[static_cast<std::size_t>(slot)].CopyFrom(item);
    // Moves the free slot's index from Count to position and shifts the indices in between up by
    // one. Example: order [2,0,1,3], Count 3, position 1 gives [2,3,0,1] with Count 4.
    std::rotate(order.begin() + position, order.begin() + Count, order.begin() + Count + 1);
    ++Count;
    changes_.Slot(slot);
    changes_.Order(position, Count);
}

void TAllRequest::Touch(std::int32_t position) {
    // Positions outside the capacity are ignored.
    if (position >= 0 && position < Capacity) changes_.Slot(Items.order_[static_cast<std::size_t>(position)]);
}

void TAllRequest::CopyChangesFrom(const TAllRequest& source) {
    const TTableChanges& changed = source.Changes();
    // A full copy is made when everything is marked changed or the slot layouts cannot match.
    if (changed.AllChanged() || source.Capacity != Capacity) {
        CopyFrom(source);
        return;
    }
    // Only the recorded slots and the changed order range are copied. The rest of the order
    // already matches from the previous copy back.
    for (std::int32_t slot : changed.Slots())
        Items.slots_[static_cast<std::size_t>(slot)].CopyFrom(source.Items.slots_[static_cast<std::size_t>(slot)]);
    std::copy(source.Items.order_.begin() + changed.OrderBegin(), source.Items.order_.begin() + changed.OrderEnd(),
              Items.order_.begin() + changed.OrderBegin());
    Count = source.Count;
}

TActivations::TActivations(const TStoreLimits& limits) : Capacity(Checked(limits.ActMaxCount)) {
    Items.reserve(Room(Capacity));
    for (std::int32_t i = 0; i < Capacity; ++i) Items.emplace_back(limits);
}

void TActivations::CopyFrom(const TActivations& source) { CopyTable(*this, source); }

void TActivations::CopyChangesFrom(const TActivations& source) {
    const TTableChanges& changed = source.Changes();
    if (changed.AllChanged() || source.Capacity != Capacity) {
        CopyFrom(source);
        return;
    }
    // Recorded indices at or beyond the source's Count are skipped; taking the source's Count
    // drops removed activations.
    for (std::int32_t index : changed.Slots())
        if (index >= 0 && index < source.Count)
            Items[static_cast<std::size_t>(index)].CopyFrom(source.Items[static_cast<std::size_t>(index)]);
    Count = source.Count;
}
