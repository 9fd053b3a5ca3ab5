/*
 * Binds KL_VAG's receive and transmit entries to the shared K-line unit, supplying only its
 * failure texts; the rxStatus and TTxInfo arguments are ignored.
 */
#include "KL_VAG.h"

#include "KLineUnit.h"

int RxData_CAN_8(std::int32_t* length, char* buffer, std::uint8_t*) {
    return kline::Receive("RxData_CAN_8 function error:\n", length, buffer);
}

TxResult TxData_CAN_8(std::int32_t byteCount, const std::uint8_t* bytes, TTxInfo*) {
    static constexpr TxFailureTexts texts{"TxData_CAN_1 function error Invalid Operation!",
                                          "TxData_CAN_8 function error "};
    return kline::Transmit(texts, byteCount, bytes);
}
