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
    if (!WholeBytes(digits)) return text;
    std::string shown = DividePacket(digits);
    for (char& c : shown)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return shown;
}

bool IsLineBreak(char32_t c) { return c == U'\n' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool HoldsLineBreak(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return IsLineBreak(c); });
}

