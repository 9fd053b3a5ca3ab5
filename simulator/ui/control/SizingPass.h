#pragma once
// The sizing pass: measures a simulation file before the engine exists and yields the seven size
// counts from which the load derives the engine's table limits.
//
// It counts everything the loading pass registers, so that no valid file fails to load for want
// of table room: every request entry, fault-reading entry, the three fixed exchanges and every
// activation step (repetitions included) take a request slot; the answers of every fault-reading
// column, the manual one too, are measured and counted, since the errors page can hand any column
// to the engine; activations that share a name are one activation in the engine, so their steps
// are counted together.
//
// A simulation file cannot make the tables larger than what it holds, nor hold a message its
// protocol cannot carry: counts come from the sections that exist (a count N beyond them sizes
// nothing), every request and answer must be no longer than the simulation's protocol carries
// (MessageRules), both header lengths must fit the longest message a bus unit carries, and the
// room the tables take for the scaled limits is checked before any is reserved. Blanks between
// the bytes of a request or an answer are not counted (the load takes them out).
#include "Exception.h"
#include "IniFile.h"
#include "MessageRules.h"
#include "StoreOperations.h"

#include <cstdint>
#include <functional>
#include <string>

inline constexpr const char* SizingFailurePrefix = "AnalizeSimulIni function error:\n";

// The longest message a bus unit sends or delivers (the 12-bit length of an ISO 15765-2 first
// frame), and so the most bytes a request, an answer or a header of a simulation file may have.
inline constexpr std::int32_t MaxMessageBytes = 4095;
inline constexpr std::int32_t MaxMessageDigits = 2 * MaxMessageBytes;

// A value of the simulation file (or a table size derived from it) that no simulation can use.
// It ends the load: sizing tables for it would take memory without bound.
class SimulationOutOfRange : public Exception {
public:
    using Exception::Exception;
};

// The seven counts are the store's limits of the same names (TStoreLimits), measured:
//   MaxReqLen       the longest request text
//   MaxAnsLen       the longest answer text
//   MaxDescrLen     the longest description, activation name or byte description
//   ActAnsMaxCount  the most steps of one activation, repetitions included
//   ActMaxCount     the number of activations
//   MaxReqCount     the request slots the loading pass can fill
//   MultiAnswerNum  the most answers of one entry, column or step
// Fills counts (starting from zero). Lengths are characters of the file form. Calls pump once
// per entry, letter and step when given. Returns empty, or the box text of a failure
// ("AnalizeSimulIni function error:\n" + message); the counts reached so far stay in counts.
// A request or answer longer than the rules let the protocol carry ("[ANSWER5] A is out of
// range: 256 bytes, but CAN_Standard carries at most 255 bytes!"), or a Len_Header_Rx /
// Len_Header_Tx above MaxMessageBytes (or too large to read), raises SimulationOutOfRange naming
// its section and key; the counts reached so far are in counts then too. (Other faults of a text,
// a character that is no hex digit or half a byte, are the loading pass's to refuse.)
std::string AnalizeSimulIni(const TCustomIniFile& file, TStoreLimits& counts, const MessageRules& rules,
                            const std::function<void()>& pump = {});

// (count + 1) x memoryInc, cut toward zero; the product is taken in double precision from the
// 32-bit factor, so (19 + 1) x 1.15f is just below 23 and gives 22. A factor below 1 would make
// tables smaller than the file needs and counts as 1; results beyond the 32-bit range are held
// at its largest value.
std::int32_t ScaleCount(std::int32_t count, float memoryInc);
TStoreLimits ScaleCounts(const TStoreLimits& counts, float memoryInc);

// The room, in bytes, that the engine's store reserves for these limits when it creates its
// tables: the live and edit copies of the request and activation tables, every slot with its
// answer slots and texts. An estimate within a small factor; it only has to tell a simulation
// from one that cannot be held.
double StoreBytes(const TStoreLimits& limits);
inline constexpr double MaxStoreBytes = 1024.0 * 1024.0 * 1024.0;
// Raises SimulationOutOfRange with the limits and where they come from when StoreBytes(limits)
// is above MaxStoreBytes.
void CheckStoreRoom(const TStoreLimits& limits);

// How the engine's store grows for the window's edits, as this load sized it: MemoryInc's
// headroom, the header's room added to every text, the settings' least MultiAnswerNum, no text
// longer than a load takes and no tables larger than CheckStoreRoom lets a load make.
TStoreGrowth EditGrowth(const TCustomIniFile& file, float memoryInc, std::int32_t minAnswers);
