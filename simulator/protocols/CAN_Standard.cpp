/*
 * Unit 1's Rx and Tx routines hand their arguments and results straight through isotp, with the
 * CanStandard family.
 */
#include "CAN_Standard.h"

#include "IsoTpFamilies.h"

int RxData_CAN_1(std::int32_t* length, char* buffer, std::uint8_t* rxStatus) {
    return isotp::Receive(isotp::CanStandard, length, buffer, rxStatus);
}

TxResult TxData_CAN_1(std::int32_t byteCount, const std::uint8_t* bytes, TTxInfo* info) {
    return isotp::Transmit(isotp::CanStandard, byteCount, bytes, info);
}
