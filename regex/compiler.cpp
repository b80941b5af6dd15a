/*
 * Compiles a parsed pattern tree into a flat program of instructions and keeps recently compiled
 * programs. compile parses the pattern. Generator then emits the code, the loop and lookahead
 * tables and the literal prefix, and FirstUnits gathers the units a match can begin with. Both
 * spend from the same Work: Generator throws when the work ends, and FirstUnits gives up by
 * setting all. Each run's Budget is charged the program's bytes, whether the program is new or
 * comes from ProgramCache, which holds the eight most recently used programs behind a mutex.
 */
#include "regex/compiler.h"

#include "regex/case_fold.h"
#include "regex/parser.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

namespace ftq::regex {

// Counts reserved capacity rather than size for every vector, including each set's ranges, so the
// figure follows the allocations and not just the elements in use.
size_t Program::bytes() const
{
    size_t total = sizeof(Program) + code.capacity() * sizeof(Inst) +
                   loops.capacity() * sizeof(Loop) + simpleLoops.capacity() * sizeof(SimpleLoop) +
                   looks.capacity() * sizeof(Look) + firstUnits.capacity() * sizeof(uint64_t) +
                   prefix.capacity() * sizeof(Inst) + sets.capacity() * sizeof(CharSet);
    for (const CharSet &set : sets)
        total += set.ranges.capacity() * sizeof(set.ranges[0]);
    return total;
}

namespace {

// Thrown by Generator when Work ends; compile catches it and reports Failure::limit.
struct Stopped
{
};

// Turns the tree into instructions, walking it with a stack of its own: nesting as deep as the
// parser allows needs no native stack.
class Generator
{
public:
    Generator(Program &program, bool multiline, Work &work)
        : m_program(program), m_multiline(multiline), m_work(work)
    {}

    // Drives begin and resume until the stack is empty, then appends Match. Only after that can
    // each SimpleLoop look at what follows it, because forward jumps are patched only when their
    // alternation ends. For example, (ab)c gives Save 2, Char a, Char b, Save 3, Char c, so the
    // prefix is a, b, c.
    void emitRoot(const Node &root)
    {
        begin(root);
        while (!m_frames.empty())
            resume();
        add(Op::Match);
        for (size_t pc = 0; pc < m_program.code.size(); ++pc)
            if (m_program.code[pc].op == Op::SimpleLoop)
                noteNextUnit(static_cast<int>(pc));
        // Saves cannot fail: the prefix reads through them.
        for (const Inst &inst : m_program.code) {
            // The prefix ends at the first instruction that is neither a literal unit nor a Save.
            if (inst.op == Op::Char || inst.op == Op::CharFolded)
                m_program.prefix.push_back(inst);
            else if (inst.op != Op::Save)
                break;
        }
    }

private:
    // A node whose kids are being emitted; `next` is the kid to go on with.
    struct Frame
    {
        const Node *node;
        size_t next;
        int index; // the loop or lookahead; for an alternation, where its jumps begin
        int pc;    // the loop's head; the alternation's last split
    };

    // Returns the new instruction's index so a caller can patch its operands later.
    int add(Op op, int a = 0, int b = 0)
    {
        m_program.code.push_back({op, a, b});
        return static_cast<int>(m_program.code.size()) - 1;
    }
    int here() const { return static_cast<int>(m_program.code.size()); }
    // Hands out registers above the 2 * (groupCount + 1) capture slots, which compile counts
    // before generating; these hold loop counters and loop starts.
    int newRegister() { return m_program.registerCount++; }

    // Atoms that consume exactly one unit; repeating one of them compiles to a SimpleLoop.
    bool singleUnit(const Node &node) const
    {
        return node.kind == Node::Char || node.kind == Node::Any || node.kind == Node::Set;
    }

    void emitUnit(const Node &node)
    {
        switch (node.kind) {
        case Node::Char: {
            const CaseTables *tables = m_program.ignoreCase ? &caseTables() : nullptr;
            // A unit whose case ring holds only itself is compared directly. Any other unit is
            // stored as its canonical form, and the matcher compares canonical forms.
            if (tables && tables->nextSameCase[node.unit] != node.unit)
                add(Op::CharFolded, tables->canonical[node.unit]);
            else
                add(Op::Char, node.unit);
            break;
        }
        case Node::Any:
            add(Op::Any);
            break;
        // A Set node's index names its entry in program.sets.
        default:
            add(Op::Set, node.index);
            break;
        }
    }

    // Emits what comes before a node's kids and takes the node on the stack, or emits the whole
    // node when it has no kids to walk.
    void begin(const Node &node)
    {
        // Spends one unit of work per node, so even a huge tree sees a stop or the deadline.
        if (!m_work.spend(1))
            throw Stopped{};
        switch (node.kind) {
        case Node::Char:
        case Node::Any:
        case Node::Set:
            emitUnit(node);
            return;
        case Node::BackRef:
            add(Op::BackRef, node.index);
            return;
        case Node::Assert: {
            Op op = node.assertion;
            // Without multiline, ^ and $ hold only at the ends of the input.
            if (!m_multiline && op == Op::LineStart)
                op = Op::InputStart;
            if (!m_multiline && op == Op::LineEnd)
                op = Op::InputEnd;
            add(op);
            return;
        }
        case Node::Seq:
            m_frames.push_back({&node, 0, 0, 0});
            return;
        case Node::Alt:
            // The frame records where this alternation's jumps begin in m_jumps, so nested
            // alternations each patch only their own jumps.
            m_frames.push_back({&node, 0, static_cast<int>(m_jumps.size()), 0});
            return;
        case Node::Group:
            // Group n saves its start in register 2n; resume saves its end in 2n + 1.
            add(Op::Save, 2 * node.index);
            m_frames.push_back({&node, 0, 0, 0});
            return;
        case Node::Look: {
            const int index = static_cast<int>(m_program.looks.size());
            // afterPc is filled in by resume once the body has been emitted.
            m_program.looks.push_back({node.negative, 0});
            add(Op::LookBegin, index);
            m_frames.push_back({&node, 0, index, 0});
            return;
        }
        case Node::Repeat:
            beginRepeat(node);
            return;
        }
    }

    void beginRepeat(const Node &node)
    {
        const Node &atom = *node.kids[0];
        // A repeat with max 0, such as a{0}, emits nothing and so matches empty.
        if (node.max == 0)
            return;
        // A single-unit repeat becomes SimpleLoop followed by the atom's one instruction. The
        // matcher reads the atom at pc + 1 and resumes at pc + 2, and operand b carries
        // greediness.
        if (singleUnit(atom)) {
            const int index = static_cast<int>(m_program.simpleLoops.size());
            m_program.simpleLoops.push_back({node.min, node.max});
            add(Op::SimpleLoop, index, node.greedy ? 1 : 0);
            emitUnit(atom);
            return;
        }
        // A general loop is laid out as LoopInit, LoopHead, LoopIter, the body, then LoopTail,
        // which jumps back to the head; exitPc is the instruction after LoopTail.
        const int index = static_cast<int>(m_program.loops.size());
        Loop loop;
        loop.countRegister = newRegister();
        loop.startRegister = newRegister();
        loop.min = node.min;
        loop.max = node.max;
        loop.greedy = node.greedy;
        // Clears the capture registers of the groups inside: e.g. groupsBefore 1 and groupsInside
        // 2 give registers 4 to 7, which belong to groups 2 and 3.
        loop.clearFrom = 2 * (node.groupsBefore + 1);
        loop.clearTo = 2 * (node.groupsBefore + node.groupsInside + 1);
        // Its iteration saves the start and clears every group inside.
        m_program.mostPushes = std::max(m_program.mostPushes, loop.clearTo - loop.clearFrom + 2);
        m_program.loops.push_back(loop);
        add(Op::LoopInit, index);
        const int head = add(Op::LoopHead, index);
        m_program.loops[static_cast<size_t>(index)].iterPc = add(Op::LoopIter, index);
        m_frames.push_back({&node, 0, index, head});
    }

    // Goes on with the innermost node on the stack: its next kid, or its end.
    void resume()
    {
        Frame &frame = m_frames.back();
        const Node &node = *frame.node;
        // next is advanced before begin, because begin may push onto m_frames and move it; frame
        // is not used after begin returns.
        const size_t kid = frame.next++;
        switch (node.kind) {
        case Node::Seq:
            if (kid < node.kids.size())
                return begin(*node.kids[kid]);
            break;
        case Node::Alt: {
            const size_t count = node.kids.size();
            // For x|y|z the steps are: Split before x; a Jump after x, with the Split's b pointed
            // at y and a new Split before y; a Jump after y, with that Split pointed at z; then
            // both jumps are aimed past z.
            if (kid > 0 && kid < count) {
                // The alternative before ends with a jump past the rest; its split tries this one.
                m_jumps.push_back(add(Op::Jump));
                m_program.code[static_cast<size_t>(frame.pc)].b = here();
            }
            if (kid < count) {
                if (kid + 1 < count)
                    frame.pc = add(Op::Split, here() + 1);
                return begin(*node.kids[kid]);
            }
            // Points every jump of this alternation past its last alternative, then drops them,
            // leaving those of outer alternations.
            for (size_t j = static_cast<size_t>(frame.index); j < m_jumps.size(); ++j)
                m_program.code[static_cast<size_t>(m_jumps[j])].a = here();
            m_jumps.resize(static_cast<size_t>(frame.index));
            break;
        }
        case Node::Group:
            if (kid == 0)
                return begin(*node.kids[0]);
            add(Op::Save, 2 * node.index + 1);
            break;
        case Node::Look:
            if (kid == 0)
                return begin(*node.kids[0]);
            add(Op::LookEnd, frame.index);
            // The matcher goes on here after a positive lookahead matches, or after a negative one
            // finds no match.
            m_program.looks[static_cast<size_t>(frame.index)].afterPc = here();
            break;
        default: // a loop
            if (kid == 0)
                return begin(*node.kids[0]);
            // Operand b is the loop's head, where LoopTail returns for the next iteration.
            add(Op::LoopTail, frame.index, frame.pc);
            m_program.loops[static_cast<size_t>(frame.index)].exitPc = here();
            break;
        }
        // A node is popped only after its closing instructions are emitted; every case that starts
        // a kid has already returned.
        m_frames.pop_back();
    }

    // The first instruction after the loop that can fail, through saves and forward jumps.
    void noteNextUnit(int pc)
    {
        // The loop's atom is at pc + 1, so what follows starts at pc + 2. The walk skips Saves and
        // forward jumps only, and ends at Match at worst. E.g. (a*)b gives SimpleLoop, Char a,
        // Save 3, Char b, so the next unit noted is b.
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
        // Only a literal unit is noted; for any other instruction nextOp keeps the value it had.
        if (inst.op == Op::Char || inst.op == Op::CharFolded) {
            loop.nextOp = inst.op;
            loop.nextUnit = inst.a;
        }
    }

    Program &m_program;
    bool m_multiline;
    Work &m_work;
    std::vector<Frame> m_frames;
    std::vector<int> m_jumps; // of the alternations on the stack, to be pointed past their end
};

// What a match can start with: sound, not tight. `all` turns true when any unit may come first.
class FirstUnits
{
public:
    FirstUnits(const Program &program, Work &work) : m_program(program), m_work(work) {}

    // One bit per UTF-16 unit, so 0x10000 / 64 = 1024 words.
    std::vector<uint64_t> bits = std::vector<uint64_t>(0x10000 / 64, 0);
    bool all = false;

    // Whether `root` can match empty; walked with a stack of its own.
    bool visit(const Node &root)
    {
        std::vector<Frame> frames;
        std::optional<bool> finished = enter(root, frames); // the answer of the node just done
        // Once all is set the bits no longer matter, so the walk stops early.
        while (!frames.empty() && !all) {
            Frame &frame = frames.back();
            const Node &node = *frame.node;
            if (finished) {
                const bool kidEmpty = *finished;
                finished.reset();
                if (node.kind == Node::Seq && !kidEmpty) {
                    finished = false;
                } else if (node.kind == Node::Group) {
                    finished = kidEmpty;
                } else if (node.kind == Node::Repeat) {
                    finished = kidEmpty || node.min == 0;
                } else {
                    // For an alternation the kid's answer is folded into frame.empty, and the walk
                    // goes on to the next kid.
                    frame.empty = frame.empty || kidEmpty;
                }
                if (finished) {
                    frames.pop_back();
                    continue;
                }
            }
            if (frame.next < node.kids.size()) {
                finished = enter(*node.kids[frame.next++], frames);
                continue;
            }
            // A sequence all of whose kids can match empty, or an alternation.
            finished = node.kind == Node::Seq || frame.empty;
            frames.pop_back();
        }
        // When the walk was cut short by all, finished may be empty; the caller then uses all
        // alone.
        return all || finished.value_or(true);
    }

private:
    struct Frame
    {
        const Node *node;
        size_t next = 0;
        bool empty = false; // for an alternation: whether a kid so far can match empty
    };

    void mark(char16_t unit) { bits[unit >> 6] |= uint64_t{1} << (unit & 63); }

    void markSet(const CharSet &set)
    {
        size_t size = 0;
        for (const auto &[from, to] : set.ranges)
            size += static_cast<size_t>(to - from) + 1;
        // Negated classes and classes of more than 512 units are not listed. The size is spent as
        // work, e.g. [a-z] costs 26 and marks 26 bits, plus their case forms when case is ignored.
        if (set.negated || size > 512 || !m_work.spend(size)) {
            all = true; // a stopped run fails on its next spend
            return;
        }
        for (const auto &[from, to] : set.ranges)
            for (int unit = from; unit <= to; ++unit)
                markUnit(static_cast<char16_t>(unit));
    }

    // Marks every unit on the unit's case ring as well, because any of them can begin a folded
    // match.
    void markUnit(char16_t unit)
    {
        mark(unit);
        if (!m_program.ignoreCase)
            return;
        const CaseTables &tables = caseTables();
        for (char16_t other = tables.nextSameCase[unit]; other != unit;
             other = tables.nextSameCase[other])
            mark(other);
    }

    // The answer for a node that has no kids to walk; else the node goes on the stack.
    std::optional<bool> enter(const Node &node, std::vector<Frame> &frames)
    {
        // Assertions and lookaheads consume nothing, so they answer true and mark nothing; Any and
        // BackRef can begin with almost any unit, so they set all.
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
            markSet(m_program.sets[static_cast<size_t>(node.index)]);
            return false;
        case Node::Repeat:
            if (node.max == 0)
                return true;
            break;
        default:
            break;
        }
        frames.push_back({&node});
        return std::nullopt;
    }

    const Program &m_program;
    Work &m_work;
};

std::shared_ptr<const Program> compile(std::u16string_view pattern, bool ignoreCase, bool multiline,
                                       Work &work, Budget &budget, Failure &failure)
{
    auto program = std::make_shared<Program>();
    program->ignoreCase = ignoreCase;
    Tree tree;
    // The parser fills the program's sets and group count, which the generator and FirstUnits
    // read.
    failure = parsePattern(pattern, ignoreCase, *program, tree, work, budget);
    if (failure == Failure::none) {
        // Registers 0 and 1 hold the whole match and 2g and 2g + 1 hold group g; loop registers
        // are numbered after these.
        program->registerCount = 2 * (program->groupCount + 1);
        try {
            Generator(*program, multiline, work).emitRoot(*tree.root);
            FirstUnits first(*program, work);
            // firstUnits stays empty, so every start is tried, when the pattern can match empty or
            // when any unit may begin a match.
            if (!first.visit(*tree.root) && !first.all)
                program->firstUnits = std::move(first.bits);
            // A spend of zero asks whether the work ended inside FirstUnits, which shows a stop
            // only by setting all.
            if (!work.spend(0))
                failure = Failure::limit;
        } catch (const Stopped &) {
            failure = Failure::limit;
        }
    }
    // The tree's bytes go back to the budget before the program's bytes are taken.
    budget.give(tree.bytes);
    if (failure == Failure::none && !budget.take(program->bytes()))
        failure = Failure::budget;
    if (failure != Failure::none)
        return nullptr;
    return program;
}

// The programs compiled last, for the look-ups that follow: few and small, so they stay.
class ProgramCache
{
public:
    // Searches at most eight entries in order. A hit is rotated to the back, so the front always
    // holds the least recently used entry.
    std::shared_ptr<const Program> find(std::u16string_view pattern, bool ignoreCase,
                                        bool multiline)
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) {
            return e.ignoreCase == ignoreCase && e.multiline == multiline && e.pattern == pattern;
        });
        if (it == m_entries.end())
            return nullptr;
        std::rotate(it, it + 1, m_entries.end()); // the most recent last
        return m_entries.back().program;
    }

    void keep(std::u16string_view pattern, bool ignoreCase, bool multiline,
              std::shared_ptr<const Program> program)
    {
        // A pattern and program that together pass 1 MiB are not kept.
        if (pattern.size() * sizeof(char16_t) + program->bytes() > kMostBytes)
            return;
        // The entry, with its copy of the pattern, is built before the lock is taken.
        Entry entry{std::u16string(pattern), ignoreCase, multiline, std::move(program)};
        std::lock_guard lock(m_mutex);
        // When the cache is full, the least recently used entry at the front makes room.
        if (m_entries.size() == kMostEntries)
            m_entries.erase(m_entries.begin());
        m_entries.push_back(std::move(entry));
    }

private:
    static constexpr size_t kMostEntries = 8;
    static constexpr size_t kMostBytes = size_t{1} << 20;

    struct Entry
    {
        std::u16string pattern;
        bool ignoreCase;
        bool multiline;
        std::shared_ptr<const Program> program;
    };

    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

ProgramCache &programCache()
{
    // Never destroyed: workers may still compile while the process exits.
    static ProgramCache *const cache = new ProgramCache;
    return *cache;
}

} // namespace

std::shared_ptr<const Program> compiledPattern(std::u16string_view pattern, bool ignoreCase,
                                               bool multiline, Work &work, Budget &budget,
                                               Failure &failure)
{
    failure = Failure::none;
    if (std::shared_ptr<const Program> kept = programCache().find(pattern, ignoreCase, multiline)) {
        // A kept program is charged its bytes against this run's budget, as a newly compiled one
        // is in compile.
        if (!budget.take(kept->bytes())) {
            failure = Failure::budget;
            return nullptr;
        }
        return kept;
    }
    std::shared_ptr<const Program> program =
        compile(pattern, ignoreCase, multiline, work, budget, failure);
    // Only programs that compiled without failure are kept.
    if (program)
        programCache().keep(pattern, ignoreCase, multiline, program);
    return program;
}

} // namespace ftq::regex
