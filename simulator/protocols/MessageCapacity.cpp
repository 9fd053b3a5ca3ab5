#include "MessageCapacity.h"

#include "CAN_VAG.h"
#include "CAN_Volvo.h"
#include "IsoTpFamilies.h"
#include "KLineUnit.h"

namespace {

// The ISO 15765-2 family of a selector (the same for Rx and Tx), or none.
const isotp::Params* IsoTpUnit(int selector) noexcept {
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

} // namespace

int TxWireCapacity(int tx, std::uint8_t firstByte, std::uint8_t itemType) noexcept {
    if (tx == 3) return isotp::TxWireCapacity(isotp::CanOpel);
    if (const isotp::Params* p = IsoTpUnit(tx)) return isotp::TxWireCapacity(*p);
    switch (tx) {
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
    case 3:
    case 7:
    case 8: return kline::RxWireCapacity();
    case 9: return CanVolvoWireCapacity();
    default: return 0;
    }
}

const char* TxUnitName(int tx) noexcept {
    switch (tx) {
    case 1: return "CAN_Standard";
    case 2: return "CAN_PSA";
    case 3: return "CAN_Opel";
    case 6: return "CAN_VAG";
    case 7: return "KL_VAG";
    case 8: return "KL_KW2000";
    case 9: return "CAN_Volvo";
    case 10:
    case -1: return "CAN_Thesis";
    case 11: return "CAN_Mercedes";
    case 12: return "CAN_UD1";
    case 13: return "CAN_UD2";
    default: return "";
    }
}

const char* RxUnitName(int rx) noexcept {
    switch (rx) {
    case 1: return "CAN_Standard";
    case 2: return "CAN_PSA";
    case 3:
    case 8: return "KL_KW2000";
    case 4: return "CAN_Opel";
    case 6: return "CAN_VAG";
    case 7: return "KL_VAG";
    case 9: return "CAN_Volvo";
    case 10:
    case -1: return "CAN_Thesis";
    case 11: return "CAN_Mercedes";
    case 12: return "CAN_UD1";
    case 13: return "CAN_UD2";
    default: return "";
    }
}
