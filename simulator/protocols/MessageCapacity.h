#pragma once
// How long a message each bus unit carries, in bytes of the wire text: what the store keeps for
// an answer and hands to the Tx routine, what the Rx routine delivers for a request. Each figure
// is what the unit's own framing can announce (a first frame's length, a length field, one CAN
// frame, one device frame). A Tx routine sends nothing of a longer answer (TxResult::Unframable);
// the load and the editors hold every request and answer of a simulation to the same figures, so
// that none reaches the bus (MessageRules of the engine).
//
// The units by protocol.ini selector are those of ProtocolSelection.h; an unsupported selector
// carries nothing (0) and has no name ("").
#include <cstdint>

// firstByte: the wire text's first byte; itemType: the RequestType of the entry answered (CAN_VAG
// frames an ECU activation and an end of communication apart).
int TxWireCapacity(int txComposerFunction, std::uint8_t firstByte, std::uint8_t itemType) noexcept;
int RxWireCapacity(int rxAnswerFunction, std::uint8_t firstByte) noexcept;

// The unit's name ("CAN_Standard", "KL_KW2000", ...), for the operator's messages.
const char* TxUnitName(int txComposerFunction) noexcept;
const char* RxUnitName(int rxAnswerFunction) noexcept;
