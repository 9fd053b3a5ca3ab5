/*
 * Unit 2's Rx and Tx routines pass every argument unchanged to isotp with the CanPsa family.
 */
#include "CAN_PSA.h"

#include "IsoTpFamilies.h"

int RxData_CAN_2(std::int32_t* length, char* buffer, std::uint8_t* rxStatus) {
    return isotp::Receive(isotp::CanPsa, length, buffer, rxStatus);
}

TxResult TxData_CAN_2(std::int32_t byteCount, const std::uint8_t* bytes, TTxInfo* info) {
    return isotp::Transmit(isotp::CanPsa, byteCount, bytes, info);
}
