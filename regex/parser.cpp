/*
 * Parses a UTF-16 regular expression into a tree of nodes held by `Tree`, appending each character
 * class to `Program::sets` and recording the number of capturing groups. The constructor first
 * counts every capturing group in the whole pattern. `parse()` then moves a cursor `m_i` forward
 * with an explicit stack of open groups, and hands each term to `term`, `atom`, the escape readers
 * and `characterClass`. Every node is charged to `Budget` and each loop step to `Work`. Syntax,
 * time and budget failures are thrown as empty structs, and `parsePattern` turns them into
 * `Failure` values.
 */
#include "regex/parser.h"

#include "text/hex_digit.h"

#include <algorithm>

namespace ftq::regex {
namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

void addClassEscape(CharSet &set, char16_t letter)
{
    CharSet plain;
    // OR-ing 0x20 lowercases an ASCII letter, e.g. 'D' (0x44) becomes 'd' (0x64), so both cases
    // share one base set; any letter other than d or w falls through to the white-space set.
    switch (letter | 0x20) {
    case u'd':
        plain.add(u'0', u'9');
        break;
    case u'w':
        plain.add(u'0', u'9');
        plain.add(u'A', u'Z');
        plain.add(u'_', u'_');
        plain.add(u'a', u'z');
        break;
    default: // s: white space and line ends
        plain.add(0x09, 0x0D);
        plain.add(0x20, 0x20);
        plain.add(0xA0, 0xA0);
        plain.add(0x1680, 0x1680);
        plain.add(0x2000, 0x200A);
        plain.add(0x2028, 0x2029);
        plain.add(0x202F, 0x202F);
        plain.add(0x205F, 0x205F);
        plain.add(0x3000, 0x3000);
        plain.add(0xFEFF, 0xFEFF);
        break;
    }
    // Lowercase letters sit at or above 'a' and add the base set as it is; uppercase letters sit
    // below and take its complement.
    if (letter >= u'a') {
        set.addAll(plain);
        return;
    }
    // \D, \S, \W are the complementing sets themselves, not a negated class: that differs once
    // case is ignored.
    int next = 0;
    // The complement walks the gaps between the ranges, which are added in ascending order above.
    // For \D the only range is 0x30..0x39: the loop adds 0..0x2F, sets next to 0x3A, and the tail
    // then adds 0x3A..0xFFFF.
    for (const auto &[from, to] : plain.ranges) {
        if (from > next)
            set.add(static_cast<char16_t>(next), static_cast<char16_t>(from - 1));
        next = to + 1;
    }
    // When the last range ends at 0xFFFF, next is 0x10000 and there is no tail to add.
    if (next <= 0xFFFF)
        set.add(static_cast<char16_t>(next), 0xFFFF);
}

// Why a parse ended early, thrown from wherever the reader stood.
struct SyntaxError
{
};
// Thrown when `Budget::take` refuses the bytes a node or class needs.
struct OutOfBudget
{
};
// Thrown when `Work::spend` refuses, so that a long pattern cannot run without bound.
struct OutOfTime
{
};

class Parser
{
public:
    Parser(std::u16string_view pattern, bool ignoreCase, Program &program, Tree &tree, Work &work,
           Budget &budget)
        : m_p(pattern), m_ignoreCase(ignoreCase), m_program(program), m_tree(tree), m_work(work),
          m_budget(budget)
    {
        // The count is taken before parsing because a back reference may name a group that opens
        // later in the pattern.
        m_totalGroups = countGroups();
    }

    // Reads the pattern with an explicit stack of the groups still open, so that nesting as deep
    // as the limit needs no native stack.
    const Node *parse()
    {
        // The Root entry at the bottom is never popped and collects the top-level alternatives.
        std::vector<OpenGroup> open;
        open.push_back({OpenGroup::Root, 0, 0, nullptr, newNode(Node::Seq)});
        for (;;) {
            // One unit of work is spent per term, bar or parenthesis read.
            if (!m_work.spend(1))
                throw OutOfTime{};
            if (atEnd()) {
                if (open.size() > 1)
                    throw SyntaxError{}; // an unclosed group
                return open.back().body();
            }
            const char16_t c = peek();
            if (c == u'|') {
                ++m_i;
                OpenGroup &group = open.back();
                // At the first bar an Alt is made and the sequence read so far becomes its first
                // kid. Each bar then starts a fresh Seq, so "a|b|" gives an Alt of three Seqs, the
                // last one empty.
                if (!group.alt) {
                    group.alt = newNode(Node::Alt);
                    group.alt->kids.push_back(group.seq);
                }
                group.seq = newNode(Node::Seq);
                group.alt->kids.push_back(group.seq);
            } else if (c == u')') {
                if (open.size() == 1)
                    throw SyntaxError{}; // an unmatched )
                ++m_i;
                // The group is copied before `pop_back`, which would leave a reference dangling.
                const OpenGroup group = open.back();
                open.pop_back();
                // `groupsBefore` lets a quantifier after the ) record which captures the group
                // holds.
                open.back().seq->kids.push_back(quantified(closedGroup(group), group.groupsBefore));
            } else if (c == u'(') {
                open.push_back(openGroup());
                // The root entry is left out of the depth, so 1000 nested groups pass and 1001 are
                // rejected.
                if (open.size() - 1 > kMaxDepth)
                    throw SyntaxError{};
            } else {
                open.back().seq->kids.push_back(term());
            }
        }
    }

    int groups() const { return m_groups; }

private:
    static constexpr size_t kMaxDepth = 1000;

    struct OpenGroup
    {
        enum Kind : uint8_t { Root, Capture, Plain, Ahead, NotAhead } kind;
        int index;        // a capturing group's number
        int groupsBefore; // groups numbered before it opened
        Node *alt;        // once a | was read
        Node *seq;        // the alternative being read

        Node *body() const { return alt ? alt : seq; }
    };

    Node *newNode(Node::Kind kind)
    {
        // The node, its place among its parent's kids and their room to grow.
        if (!m_budget.take(sizeof(Node) + 2 * sizeof(Node *)))
            throw OutOfBudget{};
        m_tree.bytes += sizeof(Node) + 2 * sizeof(Node *);
        return &m_tree.nodes.emplace_back(kind);
    }

    // Back references are told from octal escapes by the number of groups in the whole pattern.
    int countGroups() const
    {
        int count = 0;
        bool inClass = false;
        // A backslash skips the unit after it, so "\(" and "\]" are not counted. Inside a class
        // only ']' ends it, and a ( followed by ? is not capturing. For example, "(a)[(](?:b)\("
        // counts 1.
        for (size_t i = 0; i < m_p.size(); ++i) {
            const char16_t c = m_p[i];
            if (c == u'\\')
                ++i;
            else if (inClass)
                inClass = c != u']';
            else if (c == u'[')
                inClass = true;
            else if (c == u'(' && (i + 1 >= m_p.size() || m_p[i + 1] != u'?'))
                ++count;
        }
        return count;
    }

    bool atEnd() const { return m_i >= m_p.size(); }
    char16_t peek(size_t ahead = 0) const
    {
        // Past the end this returns u'\0', so callers check `atEnd` or `has` wherever a NUL in the
        // pattern must be told from the end.
        return m_i + ahead < m_p.size() ? m_p[m_i + ahead] : u'\0';
    }
    bool has(size_t ahead) const { return m_i + ahead < m_p.size(); }

    // The cursor stands on the (.
    OpenGroup openGroup()
    {
        // The snapshot is taken before the increment, so the capture itself counts among the
        // groups inside any quantifier that follows it. Captures are numbered from 1 in order of
        // their (.
        const int groupsBefore = m_groups;
        ++m_i;
        if (peek() != u'?')
            return {OpenGroup::Capture, ++m_groups, groupsBefore, nullptr, newNode(Node::Seq)};
        const char16_t kind = peek(1);
        // At the end of the pattern `peek(1)` yields u'\0', so a bare "(?" is rejected here as
        // well.
        if (kind != u':' && kind != u'=' && kind != u'!')
            throw SyntaxError{}; // lookbehind, named groups and anything unknown
        m_i += 2;
        const OpenGroup::Kind what = kind == u':'   ? OpenGroup::Plain
                                     : kind == u'=' ? OpenGroup::Ahead
                                                    : OpenGroup::NotAhead;
        return {what, 0, groupsBefore, nullptr, newNode(Node::Seq)};
    }

    // The atom a group makes once its ) is read.
    Node *closedGroup(const OpenGroup &group)
    {
        Node *body = group.body();
        // A non-capturing group adds no node of its own; its body stands in its place.
        if (group.kind == OpenGroup::Plain)
            return body;
        // A Look node holds index 0, since only captures are numbered, and `negative` is true only
        // for (?!.
        Node *node = newNode(group.kind == OpenGroup::Capture ? Node::Group : Node::Look);
        node->index = group.index;
        node->negative = group.kind == OpenGroup::NotAhead;
        node->kids.push_back(body);
        return node;
    }

    Node *assertion(Op op)
    {
        Node *node = newNode(Node::Assert);
        node->assertion = op;
        return node;
    }

    // A term other than a group.
    Node *term()
    {
        const char16_t c = peek();
        if (c == u'^' || c == u'$') {
            ++m_i;
            Node *node = assertion(c == u'^' ? Op::LineStart : Op::LineEnd);
            // ^, $, \b and \B cannot be quantified, so any quantifier after them is a syntax
            // error.
            rejectQuantifier();
            return node;
        }
        if (c == u'\\' && (peek(1) == u'b' || peek(1) == u'B')) {
            const bool boundary = peek(1) == u'b';
            m_i += 2;
            Node *node = assertion(boundary ? Op::WordBoundary : Op::NotWordBoundary);
            rejectQuantifier();
            return node;
        }
        // `atom()` never opens a group, so the `groupsInside` recorded for a quantified atom is 0.
        const int groupsBefore = m_groups;
        Node *atom = this->atom();
        return quantified(atom, groupsBefore);
    }

    // Reads a braced quantifier at the cursor; false, with the cursor unmoved, when the text is
    // not one (then the brace is a literal character).
    bool bracedQuantifier(int &min, int &max)
    {
        // `j` starts just after the '{'. The cursor is moved only when the whole quantifier, up to
        // its '}', has been read.
        size_t j = m_i + 1;
        auto number = [&](int &out) {
            const size_t from = j;
            long long value = 0;
            while (j < m_p.size() && isDigit(m_p[j])) {
                // The value is clamped at `kInfinite` on every digit, so a long run of digits
                // cannot overflow.
                value = std::min<long long>(value * 10 + (m_p[j] - u'0'), kInfinite);
                ++j;
            }
            out = static_cast<int>(value);
            return j > from;
        };
        if (!number(min))
            return false;
        max = min;
        // "{3}" gives 3..3, "{3,}" gives 3..kInfinite and "{3,5}" gives 3..5. "{,5}" and "{3"
        // return false, and their brace is then read as a literal character.
        if (j < m_p.size() && m_p[j] == u',') {
            ++j;
            if (!number(max))
                max = kInfinite;
        }
        if (j >= m_p.size() || m_p[j] != u'}')
            return false;
        m_i = j + 1;
        return true;
    }

    bool quantifierAhead()
    {
        const char16_t c = peek();
        if (atEnd())
            return false;
        if (c == u'*' || c == u'+' || c == u'?')
            return true;
        if (c != u'{')
            return false;
        // The cursor is restored because `bracedQuantifier` moves it on success and this method
        // only looks ahead.
        const size_t saved = m_i;
        int min = 0;
        int max = 0;
        const bool braced = bracedQuantifier(min, max);
        m_i = saved;
        return braced;
    }

    void rejectQuantifier()
    {
        if (quantifierAhead())
            throw SyntaxError{}; // nothing to repeat
    }

    Node *quantified(Node *atom, int groupsBefore)
    {
        if (atEnd())
            return atom;
        int min = 0;
        int max = 0;
        const char16_t c = peek();
        if (c == u'*') {
            max = kInfinite;
            ++m_i;
        } else if (c == u'+') {
            min = 1;
            max = kInfinite;
            ++m_i;
        } else if (c == u'?') {
            max = 1;
            ++m_i;
        } else if (c != u'{' || !bracedQuantifier(min, max)) {
            return atom;
        }
        // "{3,2}" is rejected. Both numbers are clamped, so "{99999999999,}" gives min equal to
        // max, both `kInfinite`, and passes.
        if (min > max)
            throw SyntaxError{}; // numbers out of order
        Node *repeat = newNode(Node::Repeat);
        repeat->min = min;
        repeat->max = max;
        // A ? after the quantifier makes the repeat lazy.
        if (!atEnd() && peek() == u'?') {
            repeat->greedy = false;
            ++m_i;
        }
        repeat->groupsBefore = groupsBefore;
        // `groupsInside` is the count of captures opened within the repeated atom. In "(a(b))*" at
        // the start of a pattern, `groupsBefore` is 0 and `m_groups` is 2, so `groupsInside` is 2.
        repeat->groupsInside = m_groups - groupsBefore;
        repeat->kids.push_back(atom);
        return repeat;
    }

    Node *charNode(char16_t unit)
    {
        Node *node = newNode(Node::Char);
        node->unit = unit;
        return node;
    }

    Node *setNode(CharSet set)
    {
        set.ignoreCase = m_ignoreCase;
        set.finish();
        // The class, its ranges and the room the list of classes keeps to grow.
        const size_t bytes = 2 * sizeof(CharSet) + set.ranges.capacity() * sizeof(set.ranges[0]);
        if (!m_work.spend(128 + set.ranges.size()))
            throw OutOfTime{};
        if (!m_budget.take(bytes))
            throw OutOfBudget{};
        m_tree.bytes += bytes;
        Node *node = newNode(Node::Set);
        // The index is the class's position in `program.sets`, read before the push.
        node->index = static_cast<int>(m_program.sets.size());
        m_program.sets.push_back(std::move(set));
        return node;
    }

    // An atom other than a group.
    Node *atom()
    {
        const char16_t c = peek();
        switch (c) {
        case u'.':
            ++m_i;
            return newNode(Node::Any);
        case u'[':
            return characterClass();
        case u'\\':
            return atomEscape();
        case u'*':
        case u'+':
        case u'?':
            // A quantifier with nothing before it to repeat is rejected.
            throw SyntaxError{};
        case u'{':
            // A '{' that starts a valid braced quantifier is rejected. Any other '{', and '}' or
            // ']', falls through to be read as a literal unit.
            rejectQuantifier();
            break;
        default:
            break;
        }
        ++m_i;
        return charNode(c);
    }

    // Legacy octal: up to three digits for a value below 256.
    char16_t octal()
    {
        int value = 0;
        // A first digit of 0 to 3 allows three digits and a higher one allows two, so the value
        // stays below 256. "\377" is 255, while "\477" reads "\47" as 39 and leaves the '7' as a
        // literal.
        const size_t limit = peek() <= u'3' ? 3 : 2;
        for (size_t n = 0; n < limit && !atEnd() && peek() >= u'0' && peek() <= u'7'; ++n)
            value = value * 8 + (m_p[m_i++] - u'0');
        return static_cast<char16_t>(value);
    }

    // \x, \u, \c and the one-letter escapes shared by atoms and classes; the cursor stands after
    // the backslash. False when the escape is none of these.
    bool characterEscape(char16_t &out, bool inClass)
    {
        const char16_t c = peek();
        switch (c) {
        case u'f':
            out = 0x0C;
            break;
        case u'n':
            out = 0x0A;
            break;
        case u'r':
            out = 0x0D;
            break;
        case u't':
            out = 0x09;
            break;
        case u'v':
            out = 0x0B;
            break;
        case u'x':
        case u'u': {
            const size_t digits = c == u'x' ? 2 : 4;
            int value = 0;
            size_t n = 0;
            for (; n < digits && hexValue(peek(1 + n)) >= 0; ++n)
                value = value * 16 + hexValue(peek(1 + n));
            // `has(digits)` checks that the last digit's slot lies within the pattern. "\x4" is
            // short one digit, so it yields 'x' and moves past the x only, and the '4' is read
            // next as a literal.
            if (n < digits || !has(digits)) {
                out = c; // an incomplete escape is the letter itself
                ++m_i;
                return true;
            }
            out = static_cast<char16_t>(value);
            m_i += 1 + digits;
            return true;
        }
        case u'c': {
            const char16_t letter = peek(1);
            if (has(1) &&
                (isAsciiLetter(letter) || (inClass && (isDigit(letter) || letter == u'_')))) {
                // The letter's value mod 32 is the control unit, e.g. 'J' (0x4A) gives 10. Inside
                // a class, digits and '_' are accepted as well.
                out = letter % 32;
                m_i += 2;
                return true;
            }
            // The cursor is left on the 'c' without moving, so the caller emits a backslash and
            // the next term reads the 'c' as a literal.
            out = u'\\'; // the backslash alone; the c is read again as a character
            return true;
        }
        default:
            return false;
        }
        // Each one-letter escape moves past its letter.
        ++m_i;
        return true;
    }

    Node *atomEscape()
    {
        ++m_i; // the backslash
        if (atEnd())
            throw SyntaxError{};
        const char16_t c = peek();
        // All the digits are read as one decimal number, clamped at `kInfinite`. A number up to
        // the pattern's total group count is a back reference, even when that group opens later.
        // With 2 groups, "\12" exceeds the count and is read as octal 12, which is 10.
        if (c >= u'1' && c <= u'9') {
            size_t end = m_i;
            long long number = 0;
            while (end < m_p.size() && isDigit(m_p[end]))
                number = std::min<long long>(number * 10 + (m_p[end++] - u'0'), kInfinite);
            if (number <= m_totalGroups) {
                m_i = end;
                Node *node = newNode(Node::BackRef);
                node->index = static_cast<int>(number);
                return node;
            }
            // Not a group: an octal escape, or the digit itself for 8 and 9.
            if (c >= u'8') {
                ++m_i;
                return charNode(c);
            }
            return charNode(octal());
        }
        // "\0" not followed by a digit is the unit 0; "\01" and the like are read as octal.
        if (c == u'0') {
            if (!isDigit(peek(1))) {
                ++m_i;
                return charNode(0);
            }
            return charNode(octal());
        }
        if (c == u'd' || c == u'D' || c == u's' || c == u'S' || c == u'w' || c == u'W') {
            ++m_i;
            CharSet set;
            addClassEscape(set, c);
            return setNode(std::move(set));
        }
        char16_t unit = 0;
        if (characterEscape(unit, false))
            return charNode(unit);
        // Any other escaped unit stands for itself, e.g. "\." is a literal '.'.
        ++m_i;
        return charNode(c); // identity escape
    }

    // One class atom: a unit, or a class escape added to `escapes` (then false).
    bool classAtom(char16_t &unit, CharSet &escapes)
    {
        const char16_t c = peek();
        if (c != u'\\') {
            ++m_i;
            unit = c;
            return true;
        }
        ++m_i;
        if (atEnd())
            throw SyntaxError{};
        const char16_t e = peek();
        if (e == u'd' || e == u'D' || e == u's' || e == u'S' || e == u'w' || e == u'W') {
            ++m_i;
            addClassEscape(escapes, e);
            return false;
        }
        // Inside a class, \b is backspace (0x08) rather than a word boundary.
        if (e == u'b') {
            ++m_i;
            unit = 0x08;
            return true;
        }
        // Inside a class digits are never back references: \8 and \9 are the digits themselves,
        // and 0 to 7 start octal.
        if (isDigit(e)) {
            if (e >= u'8') {
                ++m_i;
                unit = e;
            } else {
                unit = octal();
            }
            return true;
        }
        if (characterEscape(unit, true))
            return true;
        ++m_i;
        unit = e;
        return true;
    }

    Node *characterClass()
    {
        ++m_i;
        CharSet set;
        // `peek()` gives u'\0' at the end, so a '^' here is always a real unit of the pattern.
        if (peek() == u'^' && !atEnd()) {
            set.negated = true;
            ++m_i;
        }
        size_t compactAt = 4096;
        for (;;) {
            if (!m_work.spend(1))
                throw OutOfTime{};
            if (set.ranges.size() > compactAt) {
                // A long class of escapes would otherwise hold every range it listed.
                set.finish();
                // The next threshold is twice the compacted size plus 4096, so the cost of
                // compaction stays in proportion to the ranges added.
                compactAt = 2 * set.ranges.size() + 4096;
            }
            if (atEnd())
                throw SyntaxError{};
            if (peek() == u']') {
                ++m_i;
                break;
            }
            char16_t from = 0;
            const bool fromIsUnit = classAtom(from, set);
            // A dash makes a range only when some unit other than ']' follows it. In "[a-]" the
            // 'a' is added and the dash is read next as a unit. In "[a-" the dash is then read and
            // the end of the pattern throws.
            if (atEnd() || peek() != u'-' || peek(1) == u']' || !has(1)) {
                if (fromIsUnit)
                    set.add(from, from);
                continue;
            }
            ++m_i; // the dash
            char16_t to = 0;
            const bool toIsUnit = classAtom(to, set);
            // "[\d-z]" gives the digits, 'z' and '-', and a class escape has already been added to
            // `set` by `classAtom`.
            if (!fromIsUnit || !toIsUnit) {
                // A range with a class escape at either end is its parts and the dash.
                if (fromIsUnit)
                    set.add(from, from);
                if (toIsUnit)
                    set.add(to, to);
                set.add(u'-', u'-');
                continue;
            }
            // "[z-a]" is rejected.
            if (from > to)
                throw SyntaxError{}; // range out of order
            set.add(from, to);
        }
        return setNode(std::move(set));
    }

    std::u16string_view m_p;
    size_t m_i = 0;
    bool m_ignoreCase;
    Program &m_program;
    Tree &m_tree;
    Work &m_work;
    Budget &m_budget;
    int m_totalGroups = 0;
    int m_groups = 0;
};

} // namespace

// Each thrown failure maps to one `Failure` value. On a failure, `tree.root` and
// `program.groupCount` are not assigned here, while the nodes and classes made before the throw
// stay in `tree` and `program`.
Failure parsePattern(std::u16string_view pattern, bool ignoreCase, Program &program, Tree &tree,
                     Work &work, Budget &budget)
{
    try {
        Parser parser(pattern, ignoreCase, program, tree, work, budget);
        tree.root = parser.parse();
        program.groupCount = parser.groups();
        return Failure::none;
    } catch (const SyntaxError &) {
        return Failure::rejected;
    } catch (const OutOfTime &) {
        return Failure::limit;
    } catch (const OutOfBudget &) {
        return Failure::budget;
    }
}

} // namespace ftq::regex
