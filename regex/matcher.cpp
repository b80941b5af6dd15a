#include "regex/matcher.h"

#include "regex/case_fold.h"

namespace ftq::regex {
namespace {

enum Kind { kChoice, kUndo, kBarrier, kGreedy, kLazy };

// About 64 MB of backtracking state; a pattern that needs more fails as too complex.
constexpr size_t kMaxEntries = size_t{1} << 22;
constexpr unsigned kStepsBetweenChecks = 1u << 14;

bool isLineEnd(char16_t c)
{
    return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029;
}

bool isWordUnit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

} // namespace

Matcher::Matcher(const Program &program, std::u16string_view subject, const std::atomic<bool> &stop)
    : m_program(program), m_s(subject), m_stop(stop),
      m_canonical(program.ignoreCase ? caseTables().canonical : nullptr),
      m_registers(static_cast<size_t>(program.registerCount), -1)
{}

bool Matcher::test(const Inst &inst, int pos) const
{
    if (pos >= static_cast<int>(m_s.size()))
        return false;
    const char16_t c = m_s[static_cast<size_t>(pos)];
    switch (inst.op) {
    case Op::Char:
        return c == inst.a;
    case Op::CharFolded:
        return m_canonical[c] == inst.a;
    case Op::Any:
        return !isLineEnd(c);
    default:
        return m_program.sets[static_cast<size_t>(inst.a)].contains(c);
    }
}

bool Matcher::canFollow(const SimpleLoop &loop, int pos) const
{
    if (loop.nextOp == Op::Match)
        return true;
    if (pos >= static_cast<int>(m_s.size()))
        return false;
    const char16_t c = m_s[static_cast<size_t>(pos)];
    return loop.nextOp == Op::Char ? c == loop.nextUnit : m_canonical[c] == loop.nextUnit;
}

bool Matcher::isWordAt(int pos) const
{
    return pos >= 0 && pos < static_cast<int>(m_s.size()) &&
           isWordUnit(m_s[static_cast<size_t>(pos)]);
}

// A group that took no part matches empty, as ECMAScript has it.
bool Matcher::backReference(int group, int &pos) const
{
    const int from = m_registers[static_cast<size_t>(2 * group)];
    const int to = m_registers[static_cast<size_t>(2 * group + 1)];
    if (from < 0 || to < 0)
        return true;
    const int length = to - from;
    if (pos + length > static_cast<int>(m_s.size()))
        return false;
    for (int k = 0; k < length; ++k) {
        const char16_t a = m_s[static_cast<size_t>(from + k)];
        const char16_t b = m_s[static_cast<size_t>(pos + k)];
        if (a != b && (!m_canonical || m_canonical[a] != m_canonical[b]))
            return false;
    }
    pos += length;
    return true;
}

void Matcher::set(int reg, int value)
{
    int &slot = m_registers[static_cast<size_t>(reg)];
    if (slot == value)
        return;
    m_stack.push_back({kUndo, reg, slot, 0});
    slot = value;
}

// Ends the innermost lookahead: drops its barrier and every choice made inside it. Undo records
// stay when the lookahead succeeded, so that backtracking past it still restores its captures.
void Matcher::cutLook(bool keepUndos, int &pos)
{
    size_t barrier = m_stack.size();
    while (m_stack[--barrier].kind != kBarrier) {
    }
    pos = m_stack[barrier].y;
    size_t out = barrier;
    for (size_t k = barrier + 1; k < m_stack.size(); ++k) {
        if (m_stack[k].kind != kUndo)
            continue;
        if (keepUndos)
            m_stack[out++] = m_stack[k];
    }
    if (!keepUndos)
        for (size_t k = m_stack.size(); k-- > barrier + 1;)
            if (m_stack[k].kind == kUndo)
                m_registers[static_cast<size_t>(m_stack[k].x)] = m_stack[k].y;
    m_stack.resize(out);
}

Outcome Matcher::matchAt(int start)
{
    std::fill(m_registers.begin(), m_registers.end(), -1);
    m_stack.clear();
    m_registers[0] = start;
    return run(0, start);
}

Outcome Matcher::run(int pc, int pos)
{
    const std::vector<Inst> &code = m_program.code;
    const int size = static_cast<int>(m_s.size());
    for (;;) {
        if (++m_steps % kStepsBetweenChecks == 0) {
            if (m_stop.load(std::memory_order_relaxed))
                return Outcome::stopped;
            if (m_stack.size() > kMaxEntries)
                return Outcome::exhausted;
        }
        const Inst &inst = code[static_cast<size_t>(pc)];
        bool ok = true;
        switch (inst.op) {
        case Op::Char:
        case Op::CharFolded:
        case Op::Any:
        case Op::Set:
            ok = test(inst, pos);
            ++pos;
            ++pc;
            break;
        case Op::LineStart:
            ok = pos == 0 || isLineEnd(m_s[static_cast<size_t>(pos - 1)]);
            ++pc;
            break;
        case Op::LineEnd:
            ok = pos == size || isLineEnd(m_s[static_cast<size_t>(pos)]);
            ++pc;
            break;
        case Op::InputStart:
            ok = pos == 0;
            ++pc;
            break;
        case Op::InputEnd:
            ok = pos == size;
            ++pc;
            break;
        case Op::WordBoundary:
        case Op::NotWordBoundary:
            ok = (isWordAt(pos - 1) != isWordAt(pos)) == (inst.op == Op::WordBoundary);
            ++pc;
            break;
        case Op::BackRef:
            ok = backReference(inst.a, pos);
            ++pc;
            break;
        case Op::Split:
            m_stack.push_back({kChoice, inst.b, pos, 0});
            pc = inst.a;
            break;
        case Op::Jump:
            pc = inst.a;
            break;
        case Op::Save:
            set(inst.a, pos);
            ++pc;
            break;
        case Op::LoopInit:
            set(m_program.loops[static_cast<size_t>(inst.a)].countRegister, 0);
            ++pc;
            break;
        case Op::LoopHead: {
            const Loop &loop = m_program.loops[static_cast<size_t>(inst.a)];
            const int count = m_registers[static_cast<size_t>(loop.countRegister)];
            if (count < loop.min) {
                pc = loop.iterPc;
            } else if (count == loop.max) {
                pc = loop.exitPc;
            } else if (loop.greedy) {
                m_stack.push_back({kChoice, loop.exitPc, pos, 0});
                pc = loop.iterPc;
            } else {
                m_stack.push_back({kChoice, loop.iterPc, pos, 0});
                pc = loop.exitPc;
            }
            break;
        }
        case Op::LoopIter: {
            const Loop &loop = m_program.loops[static_cast<size_t>(inst.a)];
            set(loop.startRegister, pos);
            for (int reg = loop.clearFrom; reg < loop.clearTo; ++reg)
                set(reg, -1);
            ++pc;
            break;
        }
        case Op::LoopTail: {
            const Loop &loop = m_program.loops[static_cast<size_t>(inst.a)];
            const int count = m_registers[static_cast<size_t>(loop.countRegister)];
            // An iteration beyond the minimum that matched empty fails.
            if (count >= loop.min && pos == m_registers[static_cast<size_t>(loop.startRegister)]) {
                ok = false;
                break;
            }
            set(loop.countRegister, count + 1);
            pc = inst.b;
            break;
        }
        case Op::SimpleLoop: {
            const SimpleLoop &loop = m_program.simpleLoops[static_cast<size_t>(inst.a)];
            const Inst &unit = code[static_cast<size_t>(pc + 1)];
            const int from = pos;
            const int wanted = inst.b ? loop.max : loop.min;
            int count = 0;
            while (count < wanted && test(unit, pos)) {
                ++count;
                ++pos;
            }
            if (count < loop.min) {
                ok = false;
                break;
            }
            if (inst.b && count > loop.min)
                m_stack.push_back({kGreedy, pc, from + loop.min, pos});
            else if (!inst.b && loop.max > loop.min)
                m_stack.push_back({kLazy, pc, pos, count});
            pc += 2;
            break;
        }
        case Op::LookBegin:
            m_stack.push_back({kBarrier, inst.a, pos, 0});
            ++pc;
            break;
        case Op::LookEnd: {
            const Look &look = m_program.looks[static_cast<size_t>(inst.a)];
            cutLook(!look.negative, pos);
            if (look.negative)
                ok = false; // its body matched
            else
                pc = look.afterPc;
            break;
        }
        case Op::Match:
            m_registers[1] = pos;
            return Outcome::matched;
        }
        if (ok)
            continue;
        // Backtrack to the latest choice.
        for (;;) {
            if (m_stack.empty())
                return Outcome::failed;
            const Entry entry = m_stack.back();
            m_stack.pop_back();
            if (entry.kind == kUndo) {
                m_registers[static_cast<size_t>(entry.x)] = entry.y;
                continue;
            }
            if (entry.kind == kChoice) {
                pc = entry.x;
                pos = entry.y;
                break;
            }
            if (entry.kind == kBarrier) {
                const Look &look = m_program.looks[static_cast<size_t>(entry.x)];
                if (!look.negative)
                    continue; // the body found no match
                pc = look.afterPc;
                pos = entry.y;
                break;
            }
            if (entry.kind == kGreedy) {
                const SimpleLoop &loop =
                    m_program
                        .simpleLoops[static_cast<size_t>(code[static_cast<size_t>(entry.x)].a)];
                pos = entry.z - 1;
                while (pos > entry.y && !canFollow(loop, pos))
                    --pos;
                if (pos > entry.y)
                    m_stack.push_back({kGreedy, entry.x, entry.y, pos});
                pc = entry.x + 2;
                break;
            }
            // kLazy: one unit more, if the atom takes it, and on to where what follows can begin.
            const Inst &unit = code[static_cast<size_t>(entry.x + 1)];
            const SimpleLoop &loop =
                m_program.simpleLoops[static_cast<size_t>(code[static_cast<size_t>(entry.x)].a)];
            pos = entry.y;
            int count = entry.z;
            bool extended = true;
            do {
                if (!test(unit, pos)) {
                    extended = false;
                    break;
                }
                ++pos;
                ++count;
            } while (count < loop.max && !canFollow(loop, pos));
            if (!extended)
                continue;
            if (count < loop.max)
                m_stack.push_back({kLazy, entry.x, pos, count});
            pc = entry.x + 2;
            break;
        }
    }
}

} // namespace ftq::regex
