// What the editors check before they write: here, the line breaks a name or description field
// refuses, in the widgets' UTF-16.
#include <gtest/gtest.h>

#include "EditorChecks.h"

#include <string>

TEST(EditorChecks, LineBreaksAreTheFilesLineEndsAndUnicodesSeparators) {
    struct Case {
        std::u16string Text;
        bool LineBreak;
    };
    const Case cases[] = {
        {u"", false},
        {u"Fan", false},
        {u"Fan\n[NREQUEST]\nN=0", true},
        {u"Fan\r\n", true},
        {u"\rFan", true},
        {u"Fan\u0085", true},       // next line
        {u"Fan\u2028speed", true},  // line separator
        {u"Fan\u2029", true},       // paragraph separator
        // Control characters that are no line break: a file may hold them inside a value.
        {u"Fan\tspeed", false},
        {u"Fan\x0b\x0c", false},
        {u"Ventola \u00e0 \u20ac", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HoldsLineBreak(std::u16string_view(c.Text)), c.LineBreak) << c.Text.size();
    }
}
