/*
 * Unit 11's Rx and Tx routines hand every argument unchanged to the isotp routines, with
 * CanMercedes selecting the family.
 */
#include "CAN_Mercedes.h"

#include "IsoTpFamilies.h"

int RxData_CAN_11(std::int32_t* length, char* buffer, std::uint8_t* rxStatus) {
    return isotp::Receive(isotp::CanMercedes, length, buffer, rxStatus);
}

TxResult TxData_CAN_11(std::int32_t byteCount, const std::uint8_t* bytes, TTxInfo* info) {
    return isotp::Transmit(isotp::CanMercedes, byteCount, bytes, info);
}
