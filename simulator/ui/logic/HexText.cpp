/*
 * Converts hex values between the file form and the display form. DividePacket copies two
 * characters at a time, puts a blank behind each pair and trims the result. StripBlanks removes
 * blanks through ReplaceAll, and FileForm folds ASCII case on top of that.
 */
#include "HexText.h"

#include "Exception.h"
#include "IniDocument.h"

#include <exception>

namespace {

bool IsBlankOrControl(char c) {
    const auto code = static_cast<unsigned char>(c);
    // Codes 0 to 32 and 127 count as blank. Bytes from 128 up are kept, since the unsigned cast
    // leaves them above 127.
    return code <= 0x20 || code == 0x7F;
}

std::string Trim(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlankOrControl(text[first])) ++first;
    while (last > first && IsBlankOrControl(text[last - 1])) --last;
    return text.substr(first, last - first);
}

} // namespace

std::string DividePacket(const std::string& text) {
    try {
        std::string pairs;
        pairs.reserve(text.size() / 2 * 3);
        // For "10c0" the loop builds "10 c0 ", and Trim drops the last blank along with any blank
        // or control characters at the text's own ends; "10c" throws at p = 2.
        for (std::size_t p = 0; p < text.size(); p += 2) {
            if (p + 1 >= text.size()) throw Exception("Odd number of digits!");
            pairs.append(text, p, 2);
            pairs.push_back(' ');
        }
        return Trim(pairs);
    } catch (const std::exception& e) {
        throw Exception::Prefixed("DividePacket (" + text + ") Error: ", e);
    }
}

std::string StripBlanks(std::string text) {
    ReplaceAll(text, " ", "");
    return text;
}

std::string FileForm(const std::string& text) { return FoldAsciiCase(StripBlanks(text)); }

bool ReplaceAll(std::string& text, std::string_view search, std::string_view replacement) {
    if (search.empty()) return false;
    std::size_t at = text.find(search);
    if (at == std::string::npos) return false;

    // Built in one pass, resuming behind each match: quadratic shifting and re-scanning of
    // inserted text are both avoided.
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    do {
        result.append(text, from, at - from);
        result.append(replacement);
        from = at + search.size();
        at = text.find(search, from);
    } while (at != std::string::npos);
    result.append(text, from, std::string::npos);
    text = std::move(result);
    return true;
}
