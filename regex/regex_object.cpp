/*
 * Runs one pattern over one subject through a bounded worker and answers questions about the kept
 * matches. create converts the pattern and subject from code page 936 into UTF-16, hands a shared
 * Execution to regex::runBounded, and on success moves the matches into it. Every query then reads
 * that one Execution, which copies of the object share through the shared pointer, and reports
 * positions as byte offsets through the decoded subject's map. A failed create leaves no
 * Execution, so each query gives empty text, 0 or -1.
 */
#include "regex/regex_object.h"

#include "regex/bounded_run.h"
#include "regex/execution.h"
#include "regex/replacement.h"
#include "text/codepage.h"
#include "text/text_end.h"

#include <new>

namespace ftq {

using regex::Execution;
using regex::Failure;
using regex::Span;

namespace {

// A text made on demand; when memory runs out, the empty text, as for any failed call.
template <typename Make> std::string orEmpty(Make make) noexcept
{
    // Only std::bad_alloc turns into the empty text, so a query on a huge match still answers
    // instead of throwing out of a const method.
    try {
        return make();
    } catch (const std::bad_alloc &) {
        return {};
    }
}

std::string textOf(const Execution &execution, Span span)
{
    // Span positions count UTF-16 units of the decoded subject, so the slice is taken there and
    // only then converted back to code page 936; a span from 3 to 5 gives units 3 and 4.
    return fromUtf16(
        std::u16string_view(execution.subject16.units)
            .substr(static_cast<size_t>(span.start), static_cast<size_t>(span.length())),
        codepage::gbk);
}

} // namespace

RegexObject::RegexObject(std::chrono::milliseconds workLimit) : m_workLimit(workLimit) {}

// Copies share the same read-only Execution through the shared pointer, so copying a RegexObject
// copies no match data.
RegexObject::~RegexObject() = default;
RegexObject::RegexObject(const RegexObject &other) = default;
RegexObject &RegexObject::operator=(const RegexObject &other) = default;
RegexObject::RegexObject(RegexObject &&) noexcept = default;
RegexObject &RegexObject::operator=(RegexObject &&) noexcept = default;

void RegexObject::destroy()
{
    // The failure goes back to none as well, so failure() reads as it does on a new object.
    m_execution.reset();
    m_failure = Failure::none;
}

bool RegexObject::create(std::string_view pattern, std::string_view subject, bool caseSensitive,
                         bool multiline, bool global)
{
    // Cleared first, so a create that fails or throws leaves every query answering empty rather
    // than with the previous run's matches.
    m_execution.reset();
    try {
        pattern = upToZero(pattern);
        subject = upToZero(subject);
        auto input = std::make_shared<Execution>();
        input->pattern = pattern;
        input->pattern16 = toUtf16(pattern, codepage::gbk);
        // decodeGbk also builds the byte-offset map that matchText and subMatchText use; when its
        // count disagrees with the rule, the subject comes back empty.
        input->subject16 = regex::decodeGbk(subject);
        // The engine takes ignore-case, the inverse of caseSensitive.
        input->options = {!caseSensitive, multiline, global};

        std::optional<regex::MatchList> matches = regex::runBounded(input, m_workLimit, m_failure);
        // No list means the run failed; m_execution stays empty, so the queries answer as after
        // destroy.
        if (!matches)
            return false;
        // The worker is done with the input: what it kept of it, it only lets go of.
        input->matches = std::move(*matches);
        m_execution = std::move(input);
        return true;
    } catch (const std::bad_alloc &) {
        // Running out of memory while converting or decoding is reported the same way as exceeding
        // the run's budget.
        m_failure = Failure::budget;
        return false;
    }
}

std::string RegexObject::getPattern() const
{
    return orEmpty([&] { return m_execution ? m_execution->pattern : std::string(); });
}

std::string RegexObject::replace(std::string_view replacement) const
{
    if (!m_execution)
        return {};
    // The byte budget divided by the unit size bounds the result in UTF-16 units: a budget of N
    // bytes allows N / 2 units, and a longer result gives the empty string.
    return orEmpty([&] {
        const std::optional<std::u16string> replaced =
            regex::replaceMatches(m_execution->subject16.units, m_execution->matches,
                                  toUtf16(upToZero(replacement), codepage::gbk),
                                  regex::defaultMemoryBudget / sizeof(char16_t));
        return replaced ? fromUtf16(*replaced, codepage::gbk) : std::string();
    });
}

int RegexObject::matchCount() const
{
    return m_execution ? static_cast<int>(m_execution->matches.size()) : 0;
}

std::string RegexObject::matchText(int matchIndex, int *position) const
{
    // matchIndex counts from 1; checking it is at least 1 before the size_t cast keeps a negative
    // index from wrapping into a huge one.
    const bool exists = m_execution && matchIndex >= 1 &&
                        static_cast<size_t>(matchIndex) <= m_execution->matches.size();
    const Span span =
        exists ? m_execution->matches.whole(static_cast<size_t>(matchIndex) - 1) : Span{};
    if (position)
        *position =
            exists ? m_execution->subject16.byteOffset(static_cast<size_t>(span.start)) : -1;
    if (!exists)
        return {};
    return orEmpty([&] { return textOf(*m_execution, span); });
}

std::string RegexObject::subMatchText(int matchIndex, int groupIndex, int *position) const
{
    const bool exists = m_execution && matchIndex >= 1 &&
                        static_cast<size_t>(matchIndex) <= m_execution->matches.size() &&
                        groupIndex >= 1 && groupIndex <= m_execution->matches.groupCount();
    const Span span =
        exists ? m_execution->matches.group(static_cast<size_t>(matchIndex) - 1, groupIndex)
               : Span{};
    // A group that exists but took no part in this match gives -1 and empty text, like a missing
    // one.
    if (position)
        *position =
            span.taken() ? m_execution->subject16.byteOffset(static_cast<size_t>(span.start)) : -1;
    if (!span.taken())
        return {};
    return orEmpty([&] { return textOf(*m_execution, span); });
}

int RegexObject::subMatchCount() const
{
    // With no match at all this gives 0 even when the pattern has groups.
    return m_execution && !m_execution->matches.empty() ? m_execution->matches.groupCount() : 0;
}

} // namespace ftq
