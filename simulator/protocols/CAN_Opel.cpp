/*
 * Unit 4's Rx and unit 3's Tx routines forward to isotp with the CanOpel family.
 */
#include "CAN_Opel.h"

#include "IsoTpFamilies.h"

// rxStatus is passed on unchanged, not checked here.
int RxData_CAN_4(std::int32_t* length, char* buffer, std::uint8_t* rxStatus) {
    return isotp::Receive(isotp::CanOpel, length, buffer, rxStatus);
}

TxResult TxData_CAN_3(std::int32_t byteCount, const std::uint8_t* bytes, TTxInfo* info) {
    return isotp::Transmit(isotp::CanOpel, byteCount, bytes, info);
}
