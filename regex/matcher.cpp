/*
 * Runs a compiled program from one start with a backtracking loop over an explicit stack. Choices,
 * register undos, lookahead barriers and the resumable states of single-unit loops share that
 * stack; backtracking pops them in order, undoing captures until it reaches somewhere to resume.
 * The stack and registers are charged to the Budget as they grow, tallied in m_taken and given
 * back by the destructor. Every loop over the subject or the stack spends from Work. nextStart
 * skips starts that cannot begin a match.
 */
#include "regex/matcher.h"

#include "regex/case_fold.h"

#include <algorithm>

namespace ftq::regex {
namespace {

// kChoice holds a pc and position to resume at; kUndo a register and its old value; kBarrier a
// lookahead index and its starting position; kGreedy and kLazy a SimpleLoop's pc with the ends it
// may still try.
enum Kind { kChoice, kUndo, kBarrier, kGreedy, kLazy };

// Units a scan covers between two spends: small enough that a stop is seen at once, large
// enough that spending costs nothing.
constexpr int kSlice = 4096;

// The units that stop . and mark line ends for ^ and $ in multiline mode.
bool isLineEnd(char16_t c)
{
    return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029;
}

// Only ASCII letters, digits and underscore count as word units for \b and \B.
bool isWordUnit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

} // namespace

// The canonical table is loaded only for case-insensitive programs; only those contain CharFolded.
Matcher::Matcher(const Program &program, std::u16string_view subject, Work &work, Budget &budget)
    : m_program(program), m_s(subject), m_work(work), m_budget(budget),
      m_canonical(program.ignoreCase ? caseTables().canonical : nullptr)
{}

Matcher::~Matcher()
{
    m_budget.give(m_taken);
}

// Past the end of the subject every unit test fails; the last case covers Op::Set.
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

// A cheap filter for where a SimpleLoop may stop. With nextOp Match nothing is known, so every
// position passes; otherwise the unit at pos must equal the noted unit, directly or by canonical
// form.
bool Matcher::canFollow(const SimpleLoop &loop, int pos) const
{
    if (loop.nextOp == Op::Match)
        return true;
    if (pos >= static_cast<int>(m_s.size()))
        return false;
    const char16_t c = m_s[static_cast<size_t>(pos)];
    return loop.nextOp == Op::Char ? c == loop.nextUnit : m_canonical[c] == loop.nextUnit;
}

// Positions outside the subject count as non-word, so \b holds at 0 before a word unit.
bool Matcher::isWordAt(int pos) const
{
    return pos >= 0 && pos < static_cast<int>(m_s.size()) &&
           isWordUnit(m_s[static_cast<size_t>(pos)]);
}

// A group that took no part matches empty, as ECMAScript has it. Compared a slice at a time, as
// a group may be as long as the subject.
bool Matcher::backReference(int group, int &pos)
{
    const int from = m_registers[static_cast<size_t>(2 * group)];
    const int to = m_registers[static_cast<size_t>(2 * group + 1)];
    if (from < 0 || to < 0)
        return true;
    const int length = to - from;
    // Checked up front, so the comparison never reads past the end of the subject.
    if (pos + length > static_cast<int>(m_s.size()))
        return false;
    for (int k = 0; k < length;) {
        const int sliceEnd = std::min(length, k + kSlice);
        for (; k < sliceEnd; ++k) {
            const char16_t a = m_s[static_cast<size_t>(from + k)];
            const char16_t b = m_s[static_cast<size_t>(pos + k)];
            // With ignoreCase, two different units still match when their canonical forms agree.
            if (a != b && (!m_canonical || m_canonical[a] != m_canonical[b]))
                return false;
        }
        if (!m_work.spend(static_cast<uint64_t>(kSlice)))
            return false; // the run ends at the next instruction's spend
    }
    pos += length;
    return true;
}

void Matcher::set(int reg, int value)
{
    int &slot = m_registers[static_cast<size_t>(reg)];
    // An unchanged value pushes no undo record, which keeps the stack smaller.
    if (slot == value)
        return;
    m_stack.push_back({kUndo, reg, slot, 0});
    slot = value;
}

// Ends the innermost lookahead: drops its barrier and every choice made inside it. Undo records
// stay when the lookahead succeeded, so that backtracking past it still restores its captures.
void Matcher::cutLook(bool keepUndos, int &pos)
{
    // Lookahead barriers nest, and LookEnd runs only inside its own lookahead, so the nearest
    // barrier below the top belongs to this one.
    size_t barrier = m_stack.size();
    while (m_stack[--barrier].kind != kBarrier) {
    }
    m_work.spend(m_stack.size() - barrier); // a stop is seen at the next instruction
    // A lookahead consumes nothing: the position returns to where its body began.
    pos = m_stack[barrier].y;
    size_t out = barrier;
    // Keeps only the undo records, compacted down over the barrier; choices made inside are
    // dropped, so backtracking never re-enters the body.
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

// Makes room for the most one instruction pushes, within the budget: the new block is taken
// before the old one is given back, as both live while the entries move.
bool Matcher::growStack()
{
    const size_t old = m_stack.capacity();
    const size_t needed = m_stack.size() + static_cast<size_t>(m_program.mostPushes);
    const size_t affordable = m_budget.left() / sizeof(Entry);
    // E.g. capacity 256 with room for 1000 entries grows to 512; with room for only 300, it grows
    // to 300 if that covers what is needed, else it fails.
    const size_t grown = std::min(std::max({2 * old, needed, size_t{256}}), affordable);
    if (grown < needed)
        return false;
    // This take cannot fail, because grown never exceeds affordable.
    m_budget.take(grown * sizeof(Entry));
    m_stack.reserve(grown);
    m_budget.give(old * sizeof(Entry));
    m_taken += (grown - old) * sizeof(Entry);
    return true;
}

// Steps on from `pos` while the unit test holds, `most` units at most. The units are spent a
// slice at a time, so that a scan over megabytes still sees a stop. -1 when the work ran out.
int Matcher::scanForward(const Inst &unit, int pos, int most)
{
    const int size = static_cast<int>(m_s.size());
    // Written as a difference so that pos + most is never formed when most is very large.
    const int end = most >= size - pos ? size : pos + most;
    // A class holding every unit matches anything, so no scan is needed.
    if (unit.op == Op::Set && m_program.sets[static_cast<size_t>(unit.a)].everything)
        return end;
    const char16_t *const s = m_s.data();
    for (;;) {
        const int sliceEnd = std::min(end, pos + std::min(kSlice, end - pos));
        const int from = pos;
        switch (unit.op) {
        case Op::Char:
            while (pos < sliceEnd && s[pos] == unit.a)
                ++pos;
            break;
        case Op::CharFolded:
            while (pos < sliceEnd && m_canonical[s[pos]] == unit.a)
                ++pos;
            break;
        case Op::Any:
            while (pos < sliceEnd && !isLineEnd(s[pos]))
                ++pos;
            break;
        default: {
            const CharSet &set = m_program.sets[static_cast<size_t>(unit.a)];
            while (pos < sliceEnd && set.contains(s[pos]))
                ++pos;
            break;
        }
        }
        // The + 1 makes even a scan that stops at once spend something.
        if (!m_work.spend(static_cast<uint64_t>(pos - from) + 1))
            return -1;
        // Returns once the unit test failed inside the slice or the limit was reached; otherwise
        // the next slice follows.
        if (pos < sliceEnd || pos == end)
            return pos;
    }
}

int Matcher::nextStart(int from)
{
    const std::vector<uint64_t> &first = m_program.firstUnits;
    if (first.empty())
        return from;
    const std::vector<Inst> &prefix = m_program.prefix;
    const char16_t *const s = m_s.data();
    const int size = static_cast<int>(m_s.size());
    int pos = from;
    for (;;) {
        const int sliceEnd = std::min(size, pos + std::min(kSlice, size - pos));
        const int sliceFrom = pos;
        for (; pos < sliceEnd; ++pos) {
            if (!((first[s[pos] >> 6] >> (s[pos] & 63)) & 1))
                continue;
            // The prefix's first instruction is left to the bit test; the rest are checked at the
            // following positions.
            size_t k = 1;
            while (k < prefix.size() && test(prefix[k], pos + static_cast<int>(k)))
                ++k;
            if (k >= prefix.size())
                break;
            if (!m_work.spend(k))
                return -1;
        }
        if (!m_work.spend(static_cast<uint64_t>(pos - sliceFrom) + 1))
            return -1;
        // Returns the candidate found, or size when the subject ran out.
        if (pos < sliceEnd || pos == size)
            return pos;
    }
}

Outcome Matcher::matchAt(int start)
{
    const auto count = static_cast<size_t>(m_program.registerCount);
    // Registers are allocated and charged once per matcher; later starts only reset them.
    if (m_registers.empty()) {
        if (!m_budget.take(count * sizeof(int)))
            return Outcome::exhausted;
        m_taken += count * sizeof(int);
        m_registers.assign(count, -1);
    } else {
        std::fill(m_registers.begin(), m_registers.end(), -1);
    }
    if (!m_work.spend(count))
        return Outcome::stopped;
    // clear keeps the capacity, which stays charged to the budget.
    m_stack.clear();
    m_registers[0] = start;
    return run(0, start);
}

Outcome Matcher::run(int pc, int pos)
{
    const std::vector<Inst> &code = m_program.code;
    const int size = static_cast<int>(m_s.size());
    const auto mostPushes = static_cast<size_t>(m_program.mostPushes);
    for (;;) {
        if (!m_work.spend(1))
            return Outcome::stopped;
        // Growing before every instruction means pushes inside one instruction stay within the
        // reserved block and the budget.
        if (m_stack.size() + mostPushes > m_stack.capacity() && !growStack())
            return Outcome::exhausted;
        const Inst &inst = code[static_cast<size_t>(pc)];
        bool ok = true;
        switch (inst.op) {
        case Op::Char:
        case Op::CharFolded:
        case Op::Any:
        case Op::Set:
            // pos and pc advance even when the test fails; backtracking restores both from a
            // choice.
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
            // E.g. in "a b" at position 1, 'a' is a word unit and ' ' is not, so \b holds there.
            ok = (isWordAt(pos - 1) != isWordAt(pos)) == (inst.op == Op::WordBoundary);
            ++pc;
            break;
        case Op::BackRef:
            ok = backReference(inst.a, pos);
            ++pc;
            break;
        case Op::Split:
            // Tries operand a first; the choice resumes at b at the same position.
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
            // For a{2,3} greedy: counts 0 and 1 must iterate, count 2 pushes the exit as a choice
            // and iterates, and count 3 exits.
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
            m_work.spend(static_cast<uint64_t>(loop.clearTo - loop.clearFrom));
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
            const int from = pos;
            // Greedy scans as far as max; lazy scans only to min and grows later through kLazy.
            const int to =
                scanForward(code[static_cast<size_t>(pc + 1)], pos, inst.b ? loop.max : loop.min);
            if (to < 0)
                return Outcome::stopped;
            pos = to;
            if (pos - from < loop.min) {
                ok = false;
                break;
            }
            // A choice is pushed only when another end is possible: greedy after taking more than
            // min, lazy when max exceeds min.
            if (inst.b && pos - from > loop.min)
                m_stack.push_back({kGreedy, pc, from + loop.min, pos});
            else if (!inst.b && loop.max > loop.min)
                m_stack.push_back({kLazy, pc, pos, pos - from});
            // Skips the atom's instruction at pc + 1.
            pc += 2;
            break;
        }
        case Op::LookBegin:
            m_stack.push_back({kBarrier, inst.a, pos, 0});
            ++pc;
            break;
        case Op::LookEnd: {
            const Look &look = m_program.looks[static_cast<size_t>(inst.a)];
            // Positive lookaheads keep their undo records; negative ones restore their captures
            // and then fail.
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
            // With no choice left, this start fails.
            if (m_stack.empty())
                return Outcome::failed;
            if (!m_work.spend(1))
                return Outcome::stopped;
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
                // A positive lookahead whose body failed fails too, so backtracking goes on below
                // the barrier.
                if (!look.negative)
                    continue; // the body found no match
                pc = look.afterPc;
                pos = entry.y;
                break;
            }
            const SimpleLoop &loop =
                m_program.simpleLoops[static_cast<size_t>(code[static_cast<size_t>(entry.x)].a)];
            if (entry.kind == kGreedy) {
                // One unit fewer, and back on to where what follows can begin.
                pos = entry.z - 1;
                int stepped = 0;
                while (pos > entry.y && !canFollow(loop, pos)) {
                    --pos;
                    if (++stepped == kSlice) {
                        if (!m_work.spend(static_cast<uint64_t>(stepped)))
                            return Outcome::stopped;
                        stepped = 0;
                    }
                }
                m_work.spend(static_cast<uint64_t>(stepped));
                // Another choice remains only while shorter ends above the minimum are left.
                if (pos > entry.y)
                    m_stack.push_back({kGreedy, entry.x, entry.y, pos});
                pc = entry.x + 2;
                break;
            }
            // kLazy: one unit more, if the atom takes it, and on to where what follows can begin.
            const Inst &unit = code[static_cast<size_t>(entry.x + 1)];
            // Takes at least one more unit, then keeps taking while what follows cannot begin
            // there and max has not been reached.
            pos = entry.y;
            int count = entry.z;
            int stepped = 0;
            bool extended = true;
            do {
                if (!test(unit, pos)) {
                    extended = false;
                    break;
                }
                ++pos;
                ++count;
                if (++stepped == kSlice) {
                    if (!m_work.spend(static_cast<uint64_t>(stepped)))
                        return Outcome::stopped;
                    stepped = 0;
                }
            } while (count < loop.max && !canFollow(loop, pos));
            m_work.spend(static_cast<uint64_t>(stepped));
            // When the atom rejects the next unit, this loop has no ends left, so backtracking
            // goes deeper.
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
