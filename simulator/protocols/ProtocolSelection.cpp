/*
 * Maps a protocol.ini selector to its bus unit's Tx or Rx routine, the unit's name and its wire
 * capacity, using two constant tables, one per direction, that Find searches row by row. Each
 * public lookup reads a single row, so a selector's routine, name and capacity come from the same
 * entry. A selector without a row gives a null routine, a capacity of 0 and the name "". The two
 * tables need not agree: selector 4 has only an Rx row, 5 has none in either table, and 3 selects
 * KL_KW2000 on the Rx side but CAN_Opel on the Tx side.
 */
#include "ProtocolSelection.h"

#include "CAN_Mercedes.h"
#include "CAN_Opel.h"
#include "CAN_PSA.h"
#include "CAN_Standard.h"
#include "CAN_Thesis.h"
#include "CAN_UD1.h"
#include "CAN_UD2.h"
#include "CAN_VAG.h"
#include "CAN_Volvo.h"
#include "IsoTpFamilies.h"
#include "KL_KW2000.h"
#include "KL_VAG.h"
#include "KLineUnit.h"
#include "MessageCapacity.h"

namespace {

using TxCapacity = int (*)(std::uint8_t firstByte, std::uint8_t itemType) noexcept;
using RxCapacity = int (*)(std::uint8_t firstByte) noexcept;

// Most units carry as much whatever the message: their capacity in the tables' shape.
template <const isotp::Params& P> int IsoTpTx(std::uint8_t, std::uint8_t) noexcept { return isotp::TxWireCapacity(P); }
// Each instantiation is a separate plain function bound to one static Params object, so it fits
// the RxCapacity pointer type without any state of its own.
template <const isotp::Params& P> int IsoTpRx(std::uint8_t) noexcept { return isotp::RxWireCapacity(P); }
// K-line units ignore the message's bytes and give one fixed figure per direction.
int KLineTx(std::uint8_t, std::uint8_t) noexcept { return kline::TxWireCapacity(); }
int KLineRx(std::uint8_t) noexcept { return kline::RxWireCapacity(); }
// CAN_Volvo uses one figure for both directions, so VolvoTx and VolvoRx always return the same
// value.
int VolvoTx(std::uint8_t, std::uint8_t) noexcept { return CanVolvoWireCapacity(); }
int VolvoRx(std::uint8_t) noexcept { return CanVolvoWireCapacity(); }

// Everything a selector stands for, one row per selector. The two directions differ where a unit
// has other selectors for its two routines (CAN_Opel's Rx routine is 4, KL_KW2000's also 3).
struct TxUnit {
    // Find returns the first row with this value, so a later duplicate selector in the same table
    // would never be reached.
    int Selector;
    // The routine's suffix need not match the selector: Tx selector 7 takes TxData_CAN_8, and 8
    // takes TxData_CAN_7.
    BusTxRoutine Routine;
    const char* Name;
    // Called with the wire text's first byte and the answered entry's RequestType; the IsoTp,
    // K-line and Volvo adapters ignore both.
    TxCapacity Capacity;
};
struct RxUnit {
    int Selector;
    BusRxRoutine Routine;
    const char* Name;
    RxCapacity Capacity;
};

// CAN_UD1 and CAN_UD2 frame as CAN_Mercedes; -1 is CAN_Thesis as 10 is.
constexpr TxUnit TxUnits[] = {
    {1, TxData_CAN_1, "CAN_Standard", IsoTpTx<isotp::CanStandard>},
    {2, TxData_CAN_2, "CAN_PSA", IsoTpTx<isotp::CanPsa>},
    {3, TxData_CAN_3, "CAN_Opel", IsoTpTx<isotp::CanOpel>},
    {6, TxData_CAN_6, "CAN_VAG", CanVagTxWireCapacity},
    {7, TxData_CAN_8, "KL_VAG", KLineTx},
    {8, TxData_CAN_7, "KL_KW2000", KLineTx},
    {9, TxData_CAN_9, "CAN_Volvo", VolvoTx},
    {10, TxData_CAN_10, "CAN_Thesis", IsoTpTx<isotp::CanThesis>},
    {-1, TxData_CAN_10, "CAN_Thesis", IsoTpTx<isotp::CanThesis>},
    {11, TxData_CAN_11, "CAN_Mercedes", IsoTpTx<isotp::CanMercedes>},
    {12, TxData_CAN_12, "CAN_UD1", IsoTpTx<isotp::CanMercedes>},
    {13, TxData_CAN_13, "CAN_UD2", IsoTpTx<isotp::CanMercedes>},
};

// Selectors 3 and 8 both lead to RxData_CAN_7 with the name "KL_KW2000", so either selector makes
// that unit answer.
constexpr RxUnit RxUnits[] = {
    {1, RxData_CAN_1, "CAN_Standard", IsoTpRx<isotp::CanStandard>},
    {2, RxData_CAN_2, "CAN_PSA", IsoTpRx<isotp::CanPsa>},
    {3, RxData_CAN_7, "KL_KW2000", KLineRx},
    {4, RxData_CAN_4, "CAN_Opel", IsoTpRx<isotp::CanOpel>},
    {6, RxData_CAN_6, "CAN_VAG", CanVagRxWireCapacity},
    {7, RxData_CAN_8, "KL_VAG", KLineRx},
    {8, RxData_CAN_7, "KL_KW2000", KLineRx},
    {9, RxData_CAN_9, "CAN_Volvo", VolvoRx},
    {10, RxData_CAN_10, "CAN_Thesis", IsoTpRx<isotp::CanThesis>},
    {-1, RxData_CAN_10, "CAN_Thesis", IsoTpRx<isotp::CanThesis>},
    {11, RxData_CAN_11, "CAN_Mercedes", IsoTpRx<isotp::CanMercedes>},
    {12, RxData_CAN_12, "CAN_UD1", IsoTpRx<isotp::CanMercedes>},
    {13, RxData_CAN_13, "CAN_UD2", IsoTpRx<isotp::CanMercedes>},
};

// Linear search in table order; it returns a pointer into the constant table, which stays valid
// for the program's life, or nullptr when no row matches.
template <class Unit, std::size_t N> const Unit* Find(const Unit (&units)[N], int selector) noexcept {
    for (const Unit& u : units)
        if (u.Selector == selector) return &u;
    return nullptr;
}

} // namespace

// Null for an unknown selector; the caller must check before calling the routine.
BusRxRoutine RxRoutineFor(int rxAnswerFunction) noexcept {
    const RxUnit* u = Find(RxUnits, rxAnswerFunction);
    return u != nullptr ? u->Routine : nullptr;
}

BusTxRoutine TxRoutineFor(int txComposerFunction) noexcept {
    const TxUnit* u = Find(TxUnits, txComposerFunction);
    return u != nullptr ? u->Routine : nullptr;
}

// Example: selector 5 has no row, so it returns 0, which allows no answer of any length.
int TxWireCapacity(int txComposerFunction, std::uint8_t firstByte, std::uint8_t itemType) noexcept {
    const TxUnit* u = Find(TxUnits, txComposerFunction);
    return u != nullptr ? u->Capacity(firstByte, itemType) : 0;
}

int RxWireCapacity(int rxAnswerFunction, std::uint8_t firstByte) noexcept {
    const RxUnit* u = Find(RxUnits, rxAnswerFunction);
    return u != nullptr ? u->Capacity(firstByte) : 0;
}

// Returns "" rather than null for an unknown selector, so the result can be appended to an
// operator message directly.
const char* TxUnitName(int txComposerFunction) noexcept {
    const TxUnit* u = Find(TxUnits, txComposerFunction);
    return u != nullptr ? u->Name : "";
}

const char* RxUnitName(int rxAnswerFunction) noexcept {
    const RxUnit* u = Find(RxUnits, rxAnswerFunction);
    return u != nullptr ? u->Name : "";
}
