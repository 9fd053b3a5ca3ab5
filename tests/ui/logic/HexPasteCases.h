#pragma once
// Text arriving in one piece in a hex editor (a paste, a drop, the primary selection), one table
// for the widget-free key logic and for the Qt editor over it: each starts from a text with a
// caret (and a selection), in one mode, and takes one text; what the digits give as keys goes in,
// anything else is refused whole with one beep and the editor as it was.
#include <ostream>

struct HexPasteCase {
    const char* Name;
    const char* Text;
    int Caret;
    int SelLength;
    bool Overwrite;
    int MaxLength; // 0: no limit
    const char* Pasted;
    const char* ExpectText;
    int ExpectCaret;
    int ExpectBeeps;
};

inline void PrintTo(const HexPasteCase& c, std::ostream* os) { *os << c.Name; }

// clang-format off
inline const HexPasteCase HexPasteCases[] = {
    // Insert mode: the digits as typed, each key's release re-forming the pairs.
    {"DigitsIntoAnEmptyEditor",      "",         0, 0, false, 0, "0102",          "01 02",    5, 0},
    {"DigitsAsTypedBeforeABlank",    "01 02",    2, 0, false, 0, "ff",            "01 ff 02", 5, 0},
    {"TheDisplayFormOfAnotherValue", "",         0, 0, false, 0, "10 C0 01",      "10 c0 01", 8, 0},
    {"TheFirstDigitTakesTheSelection", "12 34",  0, 2, false, 0, "ab",            "ab 34",    2, 0},
    // Overwrite mode: byte after byte, the caret behind the last digit written.
    {"OverwritesByteAfterByte",      "12 34 56", 0, 0, true,  0, "abcd",          "ab cd 56", 5, 0},
    {"OverwriteFromABlank",          "12 34",    2, 0, true,  0, "ff",            "12 ff",    5, 0},
    {"OverwriteRunsOnPastTheEnd",    "12",       0, 0, true,  0, "abcdef",        "ab cd ef", 8, 0},
    {"OneDigitStaysInItsByte",       "12 34",    0, 0, true,  0, "a",             "a2 34",    1, 0},
    {"LockedLengthStillOverwrites",  "12 34",    0, 0, true,  5, "abcd",          "ab cd",    5, 0},
    // Refused whole, one beep: letters past f, line breaks, tabs, non-ASCII digits, a text that
    // runs past the locked length.
    {"WordsAreRefused",              "12 34",    5, 0, false, 0, " 34 32timing",  "12 34",    5, 1},
    {"WordsAreRefusedOverwriting",   "12 34",    0, 0, true,  0, "timing",        "12 34",    0, 1},
    {"ALineBreakIsRefused",          "12",       2, 0, false, 0, "34\n",          "12",       2, 1},
    {"LinesAreRefused",              "",         0, 0, false, 0, "10 c0\r\n01",   "",         0, 1},
    {"ATabIsRefused",                "12",       2, 0, false, 0, "34\t56",        "12",       2, 1},
    {"FullWidthDigitsAreRefused",    "12",       2, 0, false, 0, "\xef\xbc\x93",  "12",       2, 1},
    {"ASelectionStaysWhenRefused",   "12 34",    0, 2, false, 0, "0x12",          "12 34",    0, 1},
    {"LockedLengthRefusesTheWhole",  "12 34",    5, 0, false, 8, "5678",          "12 34",    5, 1},
    // Nothing to type: nothing happens.
    {"AnEmptyTextDoesNothing",       "12",       1, 0, true,  0, "",              "12",       1, 0},
    {"BlanksAloneDoNothing",         "12",       2, 0, false, 0, "   ",           "12",       2, 0},
};
// clang-format on
