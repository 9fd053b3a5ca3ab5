#pragma once
// The rules of a protocol for the window's tests: CAN_Standard, whose messages hold at most 255
// bytes (the length byte a first frame announces).
#include "MessageRules.h"

inline MessageRules CanStandardRules() {
    ProtocolChoice protocol;
    protocol.Mode = 1;
    protocol.UnknownRule = 1;
    protocol.RxSelector = 1;
    protocol.PackPair = 1;
    protocol.TxSelector = 1;
    return MessageRules(protocol, TCodecContext{});
}
