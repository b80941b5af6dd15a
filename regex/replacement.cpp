/*
 * Builds the replaced subject for a match list in ECMAScript's replacement syntax, with a bound on
 * its length. replaceMatches copies the text between matches and lets appendSubstitution expand
 * the replacement template into the same Output for each match. Output refuses any piece that
 * would pass the limit and sets a flag that stops both loops, so an over-long result becomes
 * nullopt rather than a cut-off text.
 */
#include "regex/replacement.h"

#include <algorithm>

namespace ftq::regex {
namespace {

// -1 past the end or for a non-digit, so a $ followed by anything else falls through to be copied
// as written.
int digitAt(std::u16string_view text, size_t at)
{
    if (at >= text.size() || text[at] < u'0' || text[at] > u'9')
        return -1;
    return text[at] - u'0';
}

// The replaced text, up to a length.
class Output
{
public:
    explicit Output(size_t most) : m_most(most) {}

    void add(std::u16string_view piece)
    {
        // Compares the piece with the room left instead of summing lengths, so no addition can
        // overflow; a piece that does not fit is dropped whole and the flag stays set.
        if (piece.size() > m_most - std::min(m_most, m_text.size())) {
            m_over = true;
            return;
        }
        m_text += piece;
    }
    void add(char16_t unit) { add(std::u16string_view(&unit, 1)); }

    bool over() const { return m_over; }
    std::u16string &text() { return m_text; }

private:
    size_t m_most;
    std::u16string m_text;
    bool m_over = false;
};

void appendSubstitution(Output &out, std::u16string_view subject, const MatchList &matches,
                        size_t match, std::u16string_view replacement)
{
    const Span whole = matches.whole(match);
    const auto start = static_cast<size_t>(whole.start);
    const auto end = static_cast<size_t>(whole.end);
    const int groups = matches.groupCount();
    auto addGroup = [&](int group) {
        const Span span = matches.group(match, group);
        if (span.taken())
            out.add(subject.substr(static_cast<size_t>(span.start),
                                   static_cast<size_t>(span.length())));
    };
    size_t i = 0;
    while (i < replacement.size() && !out.over()) {
        const char16_t c = replacement[i];
        const char16_t next = i + 1 < replacement.size() ? replacement[i + 1] : u'\0';
        // A $ as the last unit of the replacement is copied as it stands.
        if (c != u'$' || i + 1 >= replacement.size()) {
            out.add(c);
            ++i;
        } else if (next == u'$') {
            out.add(u'$');
            i += 2;
        } else if (next == u'&') {
            out.add(subject.substr(start, end - start));
            i += 2;
        } else if (next == u'`') {
            out.add(subject.substr(0, start));
            i += 2;
        } else if (next == u'\'') {
            out.add(subject.substr(end));
            i += 2;
        } else {
            const int first = digitAt(replacement, i + 1);
            const int second = digitAt(replacement, i + 2);
            // Two digits win when that group exists: with 12 groups $12 is group 12, with 5 groups
            // $12 is group 1 followed by a literal 2.
            const int both = second >= 0 ? first * 10 + second : -1;
            if (both >= 1 && both <= groups) {
                addGroup(both);
                i += 3;
            } else if (first >= 1 && first <= groups) {
                addGroup(first);
                i += 2;
            } else {
                out.add(c);
                ++i;
            }
        }
    }
}

} // namespace

std::optional<std::u16string> replaceMatches(std::u16string_view subject, const MatchList &matches,
                                             std::u16string_view replacement, size_t mostUnits)
{
    Output out(mostUnits);
    size_t done = 0;
    for (size_t m = 0; m < matches.size() && !out.over(); ++m) {
        const Span whole = matches.whole(m);
        // Matches must come in subject order without overlapping: done marks the end of the
        // previous match, and the text from there to this match's start is copied unchanged.
        out.add(subject.substr(done, static_cast<size_t>(whole.start) - done));
        appendSubstitution(out, subject, matches, m, replacement);
        done = static_cast<size_t>(whole.end);
    }
    // The text after the last match; with no matches at all this is the whole subject.
    out.add(subject.substr(done));
    if (out.over())
        return std::nullopt;
    return std::move(out.text());
}

} // namespace ftq::regex
