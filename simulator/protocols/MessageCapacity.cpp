/*
 * Maps the numeric Rx and Tx selectors to each unit's wire capacity and display name. ISO 15765-2
 * selectors resolve to a shared parameter row, while the others go to their unit's own capacity
 * function. An unknown selector gives capacity 0 and an empty name. Some units have different
 * selector numbers in the two directions, so Rx and Tx each run their own checks and name tables
 * before the common ones.
 */
#include "MessageCapacity.h"

#include "CAN_VAG.h"
#include "CAN_Volvo.h"
#include "IsoTpFamilies.h"
#include "KLineUnit.h"

namespace {

// The ISO 15765-2 family of a selector (the same for Rx and Tx), or none.
const isotp::Params* IsoTpUnit(int selector) noexcept {
    // Selectors 3 (Tx) and 4 (Rx) are CAN_Opel and are handled by the callers, since 3 is also an
    // Rx K-line selector.
    switch (selector) {
    case 1: return &isotp::CanStandard;
    case 2: return &isotp::CanPsa;
    case 10:
    case -1: return &isotp::CanThesis;
    case 11:
    case 12:
    case 13: return &isotp::CanMercedes; // CAN_UD1 and CAN_UD2 behave as CAN_Mercedes
    default: return nullptr;
    }
}

// The units' names by selector: where the two selectors of a unit differ, each table says so.
struct UnitName {
    int Selector;
    const char* Name;
};
constexpr UnitName CommonNames[] = {{1, "CAN_Standard"}, {2, "CAN_PSA"}, {6, "CAN_VAG"},       {9, "CAN_Volvo"},
                                    {10, "CAN_Thesis"},  {-1, "CAN_Thesis"}, {11, "CAN_Mercedes"}, {12, "CAN_UD1"},
                                    {13, "CAN_UD2"}};
constexpr UnitName TxNames[] = {{3, "CAN_Opel"}, {7, "KL_VAG"}, {8, "KL_KW2000"}};
constexpr UnitName RxNames[] = {{4, "CAN_Opel"}, {7, "KL_VAG"}, {3, "KL_KW2000"}, {8, "KL_KW2000"}};

// Linear search in which the first entry with the selector wins; it returns null when none
// matches.
template <std::size_t N> const char* NameIn(const UnitName (&names)[N], int selector) {
    for (const UnitName& n : names)
        if (n.Selector == selector) return n.Name;
    return nullptr;
}

} // namespace

int TxWireCapacity(int tx, std::uint8_t firstByte, std::uint8_t itemType) noexcept {
    // This check comes first because CAN_Opel's Tx selector 3 is not in the shared ISO 15765-2
    // lookup.
    if (tx == 3) return isotp::TxWireCapacity(isotp::CanOpel);
    if (const isotp::Params* p = IsoTpUnit(tx)) return isotp::TxWireCapacity(*p);
    switch (tx) {
    // CAN_VAG's capacity depends on the answer's first byte and entry type; it is the only case
    // that uses them.
    case 6: return CanVagTxWireCapacity(firstByte, itemType);
    case 7:
    case 8: return kline::TxWireCapacity();
    case 9: return CanVolvoWireCapacity();
    default: return 0;
    }
}

int RxWireCapacity(int rx, std::uint8_t firstByte) noexcept {
    if (rx == 4) return isotp::RxWireCapacity(isotp::CanOpel);
    if (const isotp::Params* p = IsoTpUnit(rx)) return isotp::RxWireCapacity(*p);
    switch (rx) {
    case 6: return CanVagRxWireCapacity(firstByte);
    // Rx selector 3 is KL_KW2000 here, while 3 is CAN_Opel's selector on the Tx side.
    case 3:
    case 7:
    case 8: return kline::RxWireCapacity();
    case 9: return CanVolvoWireCapacity();
    default: return 0;
    }
}

const char* TxUnitName(int tx) noexcept {
    const char* name = NameIn(TxNames, tx);
    // The direction's own table is searched first, so Tx 3 gives CAN_Opel while Rx 3 gives
    // KL_KW2000; Tx 4 matches neither table and yields an empty string.
    if (name == nullptr) name = NameIn(CommonNames, tx);
    return name != nullptr ? name : "";
}

const char* RxUnitName(int rx) noexcept {
    const char* name = NameIn(RxNames, rx);
    if (name == nullptr) name = NameIn(CommonNames, rx);
    return name != nullptr ? name : "";
}
