/*
 * Checks how displayText makes text fit to show on one terminal line. Control characters, bytes
 * that are not well-formed UTF-8 and characters that steer text direction or break lines must come
 * out as \xHH, one escape with upper-case digits per byte, while other characters pass unchanged.
 * A table covers these rules with inputs free of backslashes, so its results hold on every
 * platform. The backslash has its own test, because its treatment depends on kBackslashSeparates.
 */
#include <gtest/gtest.h>

#include <string>

#include "commonutil/DisplayText.h"
#include "platform/path_names.h"

namespace rq {
namespace {

TEST(DisplayText, EscapesWhatCouldCommandATerminalOrReorderTheLine) {
    using namespace std::string_literals;
    // Some literals are split, as in "\x85" "b", because a hex escape takes in every hex digit
    // that follows and would swallow the b. Rows also probe both sides of a limit: U+2069 is
    // escaped, U+206A passes.
    const struct {
        const char* name;
        std::string given;
        std::string shown;
    } cases[] = {
        {"plain ASCII", "data.csv", "data.csv"},
        {"Japanese passes", "表データ.csv", "表データ.csv"},
        {"newline, tab, CR", "a\nb\tc\r", "a\\x0Ab\\x09c\\x0D"},
        {"NUL inside", "a\0b"s, "a\\x00b"},
        {"ESC and DEL", "\x1b[2J\x7f", "\\x1B[2J\\x7F"},
        {"C1 NEL U+0085", "a\xC2\x85" "b", "a\\xC2\\x85b"},
        {"C1 CSI U+009B", "\xC2\x9B" "2J", "\\xC2\\x9B2J"},
        {"U+00A0 is no control", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        {"raw 0x9B byte", "\x9B" "2J", "\\x9B2J"},
        {"Shift-JIS bytes", "\x83\x41.csv", "\\x83A.csv"},
        {"0xFF 0xFE", "bad\xFF\xFE.csv", "bad\\xFF\\xFE.csv"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"surrogate half", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"sequence cut at the end", "a\xE3\x81", "a\\xE3\\x81"},
        {"sequence cut by ASCII", "\xE3\x81" "a", "\\xE3\\x81a"},
        {"four-byte character passes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"RLO U+202E", "txt.\xE2\x80\xAE" "exe", "txt.\\xE2\\x80\\xAEexe"},
        {"LRE U+202A", "\xE2\x80\xAA", "\\xE2\\x80\\xAA"},
        {"PDF U+202C", "\xE2\x80\xAC", "\\xE2\\x80\\xAC"},
        {"LRI U+2066", "\xE2\x81\xA6", "\\xE2\\x81\\xA6"},
        {"PDI U+2069", "\xE2\x81\xA9", "\\xE2\\x81\\xA9"},
        {"U+206A is no isolate", "\xE2\x81\xAA", "\xE2\x81\xAA"},
        {"RLM U+200F", "\xE2\x80\x8F", "\\xE2\\x80\\x8F"},
        {"ALM U+061C", "\xD8\x9C", "\\xD8\\x9C"},
        {"line separator U+2028", "a\xE2\x80\xA8" "b", "a\\xE2\\x80\\xA8b"},
        {"paragraph separator U+2029", "\xE2\x80\xA9", "\\xE2\\x80\\xA9"},
        {"en dash U+2013 passes", "\xE2\x80\x93", "\xE2\x80\x93"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(displayText(c.given), c.shown) << c.name;
}

// An escape must never be mistaken for a name that holds the same text.
TEST(DisplayText, ABackslashIsDoubledWhereItSeparatesNoFolders) {
    const std::string shown = displayText("a\\x0Ab");
    EXPECT_EQ(shown, kBackslashSeparates ? "a\\x0Ab" : "a\\\\x0Ab");
    // Where a backslash separates folders it is never part of a name, so a
    // path that spells backslash-x-0-A reads as folders there, not as an
    // escaped control.
    if (!kBackslashSeparates) {
        // Where the backslash is doubled, the newline shows as a\x0Ab and the spelled-out name as
        // a\\x0Ab, so the two stay apart.
        EXPECT_NE(shown, displayText("a\nb"));
    }
}

}  // namespace
}  // namespace rq
