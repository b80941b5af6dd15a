#include "regex/compiler.h"

#include "regex/case_fold.h"
#include "text/hex_digit.h"

#include <algorithm>
#include <memory>

namespace ftq::regex {
namespace {

struct Node
{
    enum Kind { Char, Any, Set, Seq, Alt, Group, Look, BackRef, Assert, Repeat } kind;
    char16_t unit = 0;
    int index = 0;            // set, group (capturing) or back reference
    Op assertion = Op::Match; // for Assert
    bool negative = false;    // for Look
    int min = 0;
    int max = 0;
    bool greedy = true;
    int groupsBefore = 0; // for Repeat: groups numbered before its atom, and within it
    int groupsInside = 0;
    std::vector<std::unique_ptr<Node>> kids;

    explicit Node(Kind k) : kind(k) {}
};
using NodePtr = std::unique_ptr<Node>;

struct SyntaxError
{
};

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
    if (letter >= u'a') {
        set.addAll(plain);
        return;
    }
    // \D, \S, \W are the complementing sets themselves, not a negated class: that differs once
    // case is ignored.
    int next = 0;
    for (const auto &[from, to] : plain.ranges) {
        if (from > next)
            set.add(static_cast<char16_t>(next), static_cast<char16_t>(from - 1));
        next = to + 1;
    }
    if (next <= 0xFFFF)
        set.add(static_cast<char16_t>(next), 0xFFFF);
}

class Parser
{
public:
    Parser(std::u16string_view pattern, bool ignoreCase, Program &program)
        : m_p(pattern), m_ignoreCase(ignoreCase), m_program(program)
    {
        m_totalGroups = countGroups();
    }

    NodePtr parse()
    {
        NodePtr root = disjunction(0);
        if (m_i != m_p.size())
            throw SyntaxError{}; // an unmatched )
        return root;
    }

    int groups() const { return m_groups; }

private:
    static constexpr int kMaxDepth = 1000;

    // Back references are told from octal escapes by the number of groups in the whole pattern.
    int countGroups() const
    {
        int count = 0;
        bool inClass = false;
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
        return m_i + ahead < m_p.size() ? m_p[m_i + ahead] : u'\0';
    }
    bool has(size_t ahead) const { return m_i + ahead < m_p.size(); }

    NodePtr disjunction(int depth)
    {
        if (depth > kMaxDepth)
            throw SyntaxError{};
        NodePtr first = alternative(depth);
        if (atEnd() || peek() != u'|')
            return first;
        auto alt = std::make_unique<Node>(Node::Alt);
        alt->kids.push_back(std::move(first));
        while (!atEnd() && peek() == u'|') {
            ++m_i;
            alt->kids.push_back(alternative(depth));
        }
        return alt;
    }

    NodePtr alternative(int depth)
    {
        auto seq = std::make_unique<Node>(Node::Seq);
        while (!atEnd() && peek() != u'|' && peek() != u')')
            seq->kids.push_back(term(depth));
        return seq;
    }

    NodePtr assertion(Op op)
    {
        auto node = std::make_unique<Node>(Node::Assert);
        node->assertion = op;
        return node;
    }

    NodePtr term(int depth)
    {
        const char16_t c = peek();
        if (c == u'^' || c == u'$') {
            ++m_i;
            NodePtr node = assertion(c == u'^' ? Op::LineStart : Op::LineEnd);
            rejectQuantifier();
            return node;
        }
        if (c == u'\\' && (peek(1) == u'b' || peek(1) == u'B')) {
            const bool boundary = peek(1) == u'b';
            m_i += 2;
            NodePtr node = assertion(boundary ? Op::WordBoundary : Op::NotWordBoundary);
            rejectQuantifier();
            return node;
        }
        const int groupsBefore = m_groups;
        NodePtr atom = this->atom(depth);
        return quantified(std::move(atom), groupsBefore);
    }

    // Reads a braced quantifier at the cursor; false, with the cursor unmoved, when the text is
    // not one (then the brace is a literal character).
    bool bracedQuantifier(int &min, int &max)
    {
        size_t j = m_i + 1;
        auto number = [&](int &out) {
            const size_t from = j;
            long long value = 0;
            while (j < m_p.size() && isDigit(m_p[j])) {
                value = std::min<long long>(value * 10 + (m_p[j] - u'0'), kInfinite);
                ++j;
            }
            out = static_cast<int>(value);
            return j > from;
        };
        if (!number(min))
            return false;
        max = min;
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

    NodePtr quantified(NodePtr atom, int groupsBefore)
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
        if (min > max)
            throw SyntaxError{}; // numbers out of order
        auto repeat = std::make_unique<Node>(Node::Repeat);
        repeat->min = min;
        repeat->max = max;
        if (!atEnd() && peek() == u'?') {
            repeat->greedy = false;
            ++m_i;
        }
        repeat->groupsBefore = groupsBefore;
        repeat->groupsInside = m_groups - groupsBefore;
        repeat->kids.push_back(std::move(atom));
        return repeat;
    }

    NodePtr charNode(char16_t unit)
    {
        auto node = std::make_unique<Node>(Node::Char);
        node->unit = unit;
        return node;
    }

    NodePtr setNode(CharSet set)
    {
        set.ignoreCase = m_ignoreCase;
        set.finish();
        auto node = std::make_unique<Node>(Node::Set);
        node->index = static_cast<int>(m_program.sets.size());
        m_program.sets.push_back(std::move(set));
        return node;
    }

    NodePtr atom(int depth)
    {
        const char16_t c = peek();
        switch (c) {
        case u'(':
            return group(depth);
        case u'.':
            ++m_i;
            return std::make_unique<Node>(Node::Any);
        case u'[':
            return characterClass();
        case u'\\':
            return atomEscape();
        case u'*':
        case u'+':
        case u'?':
            throw SyntaxError{};
        case u'{':
            rejectQuantifier();
            break;
        default:
            break;
        }
        ++m_i;
        return charNode(c);
    }

    NodePtr group(int depth)
    {
        ++m_i;
        if (peek() != u'?') {
            const int index = ++m_groups;
            auto node = std::make_unique<Node>(Node::Group);
            node->index = index;
            node->kids.push_back(disjunction(depth + 1));
            closeGroup();
            return node;
        }
        const char16_t kind = peek(1);
        if (kind == u':') {
            m_i += 2;
            NodePtr body = disjunction(depth + 1);
            closeGroup();
            return body;
        }
        if (kind != u'=' && kind != u'!')
            throw SyntaxError{}; // lookbehind, named groups and anything unknown
        m_i += 2;
        auto node = std::make_unique<Node>(Node::Look);
        node->negative = kind == u'!';
        node->kids.push_back(disjunction(depth + 1));
        closeGroup();
        return node;
    }

    void closeGroup()
    {
        if (atEnd() || peek() != u')')
            throw SyntaxError{};
        ++m_i;
    }

    // Legacy octal: up to three digits for a value below 256.
    char16_t octal()
    {
        int value = 0;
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
                out = letter % 32;
                m_i += 2;
                return true;
            }
            out = u'\\'; // the backslash alone; the c is read again as a character
            return true;
        }
        default:
            return false;
        }
        ++m_i;
        return true;
    }

    NodePtr atomEscape()
    {
        ++m_i; // the backslash
        if (atEnd())
            throw SyntaxError{};
        const char16_t c = peek();
        if (c >= u'1' && c <= u'9') {
            size_t end = m_i;
            long long number = 0;
            while (end < m_p.size() && isDigit(m_p[end]))
                number = std::min<long long>(number * 10 + (m_p[end++] - u'0'), kInfinite);
            if (number <= m_totalGroups) {
                m_i = end;
                auto node = std::make_unique<Node>(Node::BackRef);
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
        if (e == u'b') {
            ++m_i;
            unit = 0x08;
            return true;
        }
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

    NodePtr characterClass()
    {
        ++m_i;
        CharSet set;
        if (peek() == u'^' && !atEnd()) {
            set.negated = true;
            ++m_i;
        }
        for (;;) {
            if (atEnd())
                throw SyntaxError{};
            if (peek() == u']') {
                ++m_i;
                break;
            }
            char16_t from = 0;
            const bool fromIsUnit = classAtom(from, set);
            if (atEnd() || peek() != u'-' || peek(1) == u']' || !has(1)) {
                if (fromIsUnit)
                    set.add(from, from);
                continue;
            }
            ++m_i; // the dash
            char16_t to = 0;
            const bool toIsUnit = classAtom(to, set);
            if (!fromIsUnit || !toIsUnit) {
                // A range with a class escape at either end is its parts and the dash.
                if (fromIsUnit)
                    set.add(from, from);
                if (toIsUnit)
                    set.add(to, to);
                set.add(u'-', u'-');
                continue;
            }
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
    int m_totalGroups = 0;
    int m_groups = 0;
};

class Generator
{
public:
    Generator(Program &program, bool multiline) : m_program(program), m_multiline(multiline) {}

    void emitRoot(const Node &root)
    {
        emit(root);
        add(Op::Match);
        for (size_t pc = 0; pc < m_program.code.size(); ++pc)
            if (m_program.code[pc].op == Op::SimpleLoop)
                noteNextUnit(static_cast<int>(pc));
    }

private:
    int add(Op op, int a = 0, int b = 0)
    {
        m_program.code.push_back({op, a, b});
        return static_cast<int>(m_program.code.size()) - 1;
    }
    int here() const { return static_cast<int>(m_program.code.size()); }
    int newRegister() { return m_program.registerCount++; }

    bool singleUnit(const Node &node) const
    {
        return node.kind == Node::Char || node.kind == Node::Any || node.kind == Node::Set;
    }

    void emitUnit(const Node &node)
    {
        switch (node.kind) {
        case Node::Char: {
            const CaseTables *tables = m_program.ignoreCase ? &caseTables() : nullptr;
            if (tables && tables->nextSameCase[node.unit] != node.unit)
                add(Op::CharFolded, tables->canonical[node.unit]);
            else
                add(Op::Char, node.unit);
            break;
        }
        case Node::Any:
            add(Op::Any);
            break;
        default:
            add(Op::Set, node.index);
            break;
        }
    }

    void emit(const Node &node)
    {
        switch (node.kind) {
        case Node::Char:
        case Node::Any:
        case Node::Set:
            emitUnit(node);
            break;
        case Node::Seq:
            for (const NodePtr &kid : node.kids)
                emit(*kid);
            break;
        case Node::Alt: {
            std::vector<int> jumps;
            for (size_t k = 0; k < node.kids.size(); ++k) {
                int split = -1;
                if (k + 1 < node.kids.size())
                    split = add(Op::Split, here() + 1);
                emit(*node.kids[k]);
                if (k + 1 < node.kids.size()) {
                    jumps.push_back(add(Op::Jump));
                    m_program.code[static_cast<size_t>(split)].b = here();
                }
            }
            for (const int jump : jumps)
                m_program.code[static_cast<size_t>(jump)].a = here();
            break;
        }
        case Node::Group:
            add(Op::Save, 2 * node.index);
            emit(*node.kids[0]);
            add(Op::Save, 2 * node.index + 1);
            break;
        case Node::Look: {
            const int index = static_cast<int>(m_program.looks.size());
            m_program.looks.push_back({node.negative, 0});
            add(Op::LookBegin, index);
            emit(*node.kids[0]);
            add(Op::LookEnd, index);
            m_program.looks[static_cast<size_t>(index)].afterPc = here();
            break;
        }
        case Node::BackRef:
            add(Op::BackRef, node.index);
            break;
        case Node::Assert: {
            Op op = node.assertion;
            if (!m_multiline && op == Op::LineStart)
                op = Op::InputStart;
            if (!m_multiline && op == Op::LineEnd)
                op = Op::InputEnd;
            add(op);
            break;
        }
        case Node::Repeat:
            emitRepeat(node);
            break;
        }
    }

    void emitRepeat(const Node &node)
    {
        const Node &atom = *node.kids[0];
        if (node.max == 0)
            return;
        if (singleUnit(atom)) {
            const int index = static_cast<int>(m_program.simpleLoops.size());
            m_program.simpleLoops.push_back({node.min, node.max});
            add(Op::SimpleLoop, index, node.greedy ? 1 : 0);
            emitUnit(atom);
            return;
        }
        const int index = static_cast<int>(m_program.loops.size());
        Loop loop;
        loop.countRegister = newRegister();
        loop.startRegister = newRegister();
        loop.min = node.min;
        loop.max = node.max;
        loop.greedy = node.greedy;
        loop.clearFrom = 2 * (node.groupsBefore + 1);
        loop.clearTo = 2 * (node.groupsBefore + node.groupsInside + 1);
        m_program.loops.push_back(loop);
        add(Op::LoopInit, index);
        const int head = add(Op::LoopHead, index);
        m_program.loops[static_cast<size_t>(index)].iterPc = add(Op::LoopIter, index);
        emit(atom);
        add(Op::LoopTail, index, head);
        m_program.loops[static_cast<size_t>(index)].exitPc = here();
    }

    // The first instruction after the loop that can fail, through saves and forward jumps.
    void noteNextUnit(int pc)
    {
        SimpleLoop &loop =
            m_program.simpleLoops[static_cast<size_t>(m_program.code[static_cast<size_t>(pc)].a)];
        int next = pc + 2;
        for (;;) {
            const Inst &inst = m_program.code[static_cast<size_t>(next)];
            if (inst.op == Op::Save)
                ++next;
            else if (inst.op == Op::Jump && inst.a > next)
                next = inst.a;
            else
                break;
        }
        const Inst &inst = m_program.code[static_cast<size_t>(next)];
        if (inst.op == Op::Char || inst.op == Op::CharFolded) {
            loop.nextOp = inst.op;
            loop.nextUnit = inst.a;
        }
    }

    Program &m_program;
    bool m_multiline;
};

// What a match can start with: sound, not tight. Returns whether the node can match empty;
// `all` turns true when any unit may come first.
struct FirstUnits
{
    const Program &program;
    std::vector<uint64_t> bits = std::vector<uint64_t>(0x10000 / 64, 0);
    bool all = false;

    void mark(char16_t unit) { bits[unit >> 6] |= uint64_t{1} << (unit & 63); }

    void markSet(const CharSet &set)
    {
        size_t size = 0;
        for (const auto &[from, to] : set.ranges)
            size += static_cast<size_t>(to - from) + 1;
        if (set.negated || size > 512) {
            all = true;
            return;
        }
        for (const auto &[from, to] : set.ranges)
            for (int unit = from; unit <= to; ++unit)
                markUnit(static_cast<char16_t>(unit));
    }

    void markUnit(char16_t unit)
    {
        mark(unit);
        if (!program.ignoreCase)
            return;
        const CaseTables &tables = caseTables();
        for (char16_t other = tables.nextSameCase[unit]; other != unit;
             other = tables.nextSameCase[other])
            mark(other);
    }

    bool visit(const Node &node)
    {
        if (all)
            return true;
        switch (node.kind) {
        case Node::Assert:
        case Node::Look:
            return true;
        case Node::Char:
            markUnit(node.unit);
            return false;
        case Node::Any:
        case Node::BackRef:
            all = true;
            return true;
        case Node::Set:
            markSet(program.sets[static_cast<size_t>(node.index)]);
            return false;
        case Node::Seq:
            for (const NodePtr &kid : node.kids)
                if (!visit(*kid))
                    return false;
            return true;
        case Node::Alt: {
            bool empty = false;
            for (const NodePtr &kid : node.kids)
                empty = visit(*kid) || empty;
            return empty;
        }
        case Node::Group:
            return visit(*node.kids[0]);
        case Node::Repeat:
            return node.max == 0 || visit(*node.kids[0]) || node.min == 0;
        }
        return true;
    }
};

} // namespace

void CharSet::addAll(const CharSet &other)
{
    ranges.insert(ranges.end(), other.ranges.begin(), other.ranges.end());
}

void CharSet::finish()
{
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<char16_t, char16_t>> merged;
    for (const auto &range : ranges) {
        if (!merged.empty() && range.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    ranges = std::move(merged);
    ascii[0] = ascii[1] = 0;
    for (char16_t unit = 0; unit < 128; ++unit)
        if (containsSlow(unit))
            ascii[unit >> 6] |= uint64_t{1} << (unit & 63);
}

bool CharSet::inRanges(char16_t unit) const
{
    auto it = std::upper_bound(ranges.begin(), ranges.end(), unit,
                               [](char16_t u, const auto &range) { return u < range.first; });
    return it != ranges.begin() && unit <= std::prev(it)->second;
}

bool CharSet::containsSlow(char16_t unit) const
{
    bool found = inRanges(unit);
    if (!found && ignoreCase) {
        const CaseTables &tables = caseTables();
        for (char16_t other = tables.nextSameCase[unit]; !found && other != unit;
             other = tables.nextSameCase[other])
            found = inRanges(other);
    }
    return found != negated;
}

std::optional<Program> compilePattern(std::u16string_view pattern, bool ignoreCase, bool multiline)
{
    Program program;
    program.ignoreCase = ignoreCase;
    NodePtr root;
    try {
        Parser parser(pattern, ignoreCase, program);
        root = parser.parse();
        program.groupCount = parser.groups();
    } catch (const SyntaxError &) {
        return std::nullopt;
    }
    program.registerCount = 2 * (program.groupCount + 1);
    Generator(program, multiline).emitRoot(*root);
    FirstUnits first{program};
    if (!first.visit(*root) && !first.all)
        program.firstUnits = std::move(first.bits);
    return program;
}

} // namespace ftq::regex
