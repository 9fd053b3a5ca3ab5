#pragma once
// What the errors page and the activations editor check before they write the simulation file
// or ask the engine, with the engine's own texts, so that a refusal reads as the engine's would.
#include "StringList.h"

#include <string>
#include <string_view>

inline constexpr const char* OddRequestMessage = "Invalid request value! Odd number of digits!";
inline constexpr const char* OddAnswerMessage = "Invalid answer value! Odd number of digits!";

// The digits of a hex text, in either form, make whole bytes (an empty text does).
bool WholeBytes(const std::string& text);

// The answers a row of the unknown-request list holds: up to the first empty one.
TStringList AnswersUpToFirstEmpty(const TStringList& answers);

// The display form of a hex value, lower case, when its digits make whole bytes; otherwise the
// text as it is, for the editors' checks to refuse.
std::string DisplayFormOf(const std::string& text);

// A name or a description is one line of the simulation file: a line break in it could not be
// written back (the rule of the engine's MessageRules for the file's text). The name and
// description fields refuse one where it is typed, pasted or dropped.
// Whether a field's text (UTF-16, as the widgets hold it) holds a line break as the window's
// fields may receive one: carriage return and line feed, and Unicode's next line (U+0085), line
// separator (U+2028) and paragraph separator (U+2029). Other control characters are not line
// breaks: the file holds them inside a value, so a text read from it may show them.
bool HoldsLineBreak(std::u16string_view text);
