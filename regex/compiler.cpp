#include "regex/compiler.h"

#include "regex/case_fold.h"
#include "regex/parser.h"

namespace ftq::regex {
namespace {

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

std::optional<Program> compilePattern(std::u16string_view pattern, bool ignoreCase, bool multiline)
{
    Program program;
    program.ignoreCase = ignoreCase;
    const NodePtr root = parsePattern(pattern, ignoreCase, program);
    if (!root)
        return std::nullopt;
    program.registerCount = 2 * (program.groupCount + 1);
    Generator(program, multiline).emitRoot(*root);
    FirstUnits first{program};
    if (!first.visit(*root) && !first.all)
        program.firstUnits = std::move(first.bits);
    return program;
}

} // namespace ftq::regex
