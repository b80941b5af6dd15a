/*
 * Checks that RegexObject reports each match and group position as a byte offset into the code
 * page 936 subject, not as a character or unit index. The first test reads one match or group per
 * table case together with its position. The second builds every two-byte sequence with a high
 * lead byte. It decodes them with ICU's converter, which records for each unit the byte it came
 * from, and compares that map with the DecodedText returned by regex::decodeGbk.
 */
#include "regex/regex_object.h"
#include "regex/subject.h"

#include "tests/regex/gbk_samples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unicode/ucnv.h>

namespace ftq {
namespace {

struct PositionCase
{
    const char *what;
    std::string pattern;
    std::string subject;
    int matchIndex;
    int groupIndex; // 0: the whole match
    std::string text;
    // Byte offset where the expected text starts in subject.
    int position;
};

// Positions are exact byte offsets into the 936 subject, whatever the characters before; group
// offsets checked against another engine's match indices.
TEST(RegexPosition, isTheByteOffsetOfTheMatchOrGroup)
{
    // Example: in "group after Chinese", ZHONG is two bytes, so "12" starts at byte 2. In "a lead
    // byte at the end", the lone 0x81 decodes to U+FFFD and comes back as "?" at byte 1.
    const PositionCase cases[] = {
        {"after two-byte characters", "b", ZHONG WEN "b", 1, 0, "b", 4},
        {"Chinese match after ASCII", WEN, "ab" ZHONG WEN, 1, 0, WEN, 4},
        {"second match", ZHONG, ZHONG "x" ZHONG, 2, 0, ZHONG, 3},
        {"the euro sign is one byte", "x", "\x80x", 1, 0, "x", 1},
        {"a byte that starts nothing", "x", "\xFFx", 1, 0, "x", 1},
        {"a lead byte with a bad trail byte", "x", "\x81\x20x", 1, 0, "x", 2},
        {"a lead byte at the end is one unknown character", "\\ufffd", "1\x81", 1, 0, "?", 1},
        {"group after Chinese", "(\\d+)", ZHONG "12", 1, 1, "12", 2},
        {"group where its text also comes earlier", "a+(a)", "aaa", 1, 1, "a", 2},
        {"group of a later match", "(\\w)" ZHONG, "a" ZHONG "b" ZHONG, 2, 1, "b", 3},
        {"group inside a lookahead, beyond the match", "a(?=" ZHONG "(b))", "a" ZHONG "b", 1, 1,
         "b", 3},
        {"last iteration of a quantified group", "(?:(\\w)" ZHONG ")+", "a" ZHONG "b" ZHONG, 1, 1,
         "b", 3},
        {"group after a back reference", "(a)\\1(b)", "xaab", 1, 2, "b", 3},
        {"group taken through its second alternative", "(\\d|" ZHONG "(\\w))", "x" ZHONG "b", 1, 1,
         ZHONG "b", 1},
        {"quantified group, last iteration by another alternative", "(a|(b))+", "xab", 1, 1, "b",
         2},
        {"escaped and class parentheses open no group", "\\((\\w)[(](\\w)", "x(a(b", 1, 2, "b", 4},
        {"a class that closes at once", "[](c)|[^](b)", "xb", 1, 2, "b", 1},
        {"two-digit back reference", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)\\11(l)", "abcdefghijkkl", 1,
         12, "l", 12},
        {"group of a reply", REPLY_PATTERN, REPLY, 1, 4, REPLY_MODEL, 139},
        {"last group of a reply", REPLY_PATTERN, REPLY, 1, 6, "97", 218},
    };
    for (const PositionCase &c : cases) {
        SCOPED_TRACE(c.what);
        RegexObject regex;
        ASSERT_TRUE(regex.create(c.pattern, c.subject));
        // The value -9 is never a real answer, so a position that was not written fails the check
        // instead of passing as 0.
        int position = -9;
        const std::string text = c.groupIndex == 0
                                     ? regex.matchText(c.matchIndex, &position)
                                     : regex.subMatchText(c.matchIndex, c.groupIndex, &position);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(position, c.position);
    }
}

// The way back from units to bytes, checked against the converter's own offsets for every pair
// of bytes: two-byte characters, unmapped pairs, lone lead bytes and single bytes, over many
// times the slices in which the subject is decoded.
TEST(RegexPosition, decodedSubject_mapsEveryUnitToTheBytesItCameFrom)
{
    std::string bytes;
    // There are 128 lead values times 256 trail values, giving 32768 pairs and 65536 bytes. The
    // lone lead byte appended below makes 65537.
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0; trail <= 0xFF; ++trail) {
            bytes += static_cast<char>(lead);
            bytes += static_cast<char>(trail);
        }
    bytes += "\x81"; // a lead byte at the very end

    UErrorCode status = U_ZERO_ERROR;
    UConverter *conv = ucnv_open("windows-936-2000", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    // The buffer has room for one unit per input byte, and it is cut to the units actually written
    // once the conversion ends.
    std::u16string units(bytes.size(), u'\0');
    std::vector<int32_t> offsets(bytes.size());
    UChar *target = reinterpret_cast<UChar *>(units.data());
    const char *source = bytes.data();
    // flush is true, so the trailing lone 0x81 is converted at once instead of being held for a
    // trail byte that never comes. offsets receives, for each output unit, the index of the first
    // byte of its source character.
    ucnv_toUnicode(conv, &target, target + units.size(), &source, bytes.data() + bytes.size(),
                   offsets.data(), true, &status);
    ucnv_close(conv);
    ASSERT_TRUE(U_SUCCESS(status));
    units.resize(static_cast<size_t>(target - reinterpret_cast<UChar *>(units.data())));

    const regex::DecodedText decoded = regex::decodeGbk(bytes);
    ASSERT_EQ(decoded.units, units);
    int wrong = 0;
    // Mismatches are summed instead of asserted one by one, which keeps up to 65537 failures down
    // to one line.
    for (size_t unit = 0; unit < units.size(); ++unit)
        wrong += decoded.byteOffset(unit) != offsets[unit];
    EXPECT_EQ(wrong, 0);
    // The position one past the last unit maps to the byte length, which gives the end offset of a
    // match that reaches the end of the subject.
    EXPECT_EQ(decoded.byteOffset(units.size()), static_cast<int>(bytes.size()));
    // Empty input still maps position 0 to byte 0.
    EXPECT_EQ(regex::decodeGbk("").byteOffset(0), 0);
}

} // namespace
} // namespace ftq
