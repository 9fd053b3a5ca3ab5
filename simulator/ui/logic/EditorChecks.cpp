/*
 * Small checks on hex texts and field texts. Byte counts ignore blanks, answers are taken up to
 * the first blank-only one, and the display form lowercases a regrouped value.
 */
#include "EditorChecks.h"

#include "HexText.h"

#include <algorithm>

bool WholeBytes(const std::string& text) { return StripBlanks(text).size() % 2 == 0; }

TStringList AnswersUpToFirstEmpty(const TStringList& answers) {
    TStringList taken;
    for (const std::string& a : answers) {
        if (StripBlanks(a).empty()) break;
        taken.push_back(a);
    }
    return taken;
}

std::string DisplayFormOf(const std::string& text) {
    const std::string digits = StripBlanks(text);
    // An odd digit count, such as "A1 B", is returned untouched so that the editors can refuse it.
    if (!WholeBytes(digits)) return text;
    std::string shown = DividePacket(digits);
    for (char& c : shown)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return shown;
}

namespace {

bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }

} // namespace

bool HoldsLineBreak(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), IsLineBreak);
}

