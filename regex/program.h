#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A compiled pattern: instructions for a backtracking machine, with the tables they index.
namespace ftq::regex {

// A set of UTF-16 units as sorted, disjoint ranges. With `ignoreCase`, a unit belongs when any
// unit of the same case does, and `negated` turns the answer round after that, as ECMAScript
// matches a class.
struct CharSet
{
    std::vector<std::pair<char16_t, char16_t>> ranges;
    bool negated = false;
    bool ignoreCase = false;
    uint64_t ascii[2] = {0, 0}; // the whole answer for units below 128, filled by finish()
    bool everything = false;    // every unit belongs, filled by finish()

    void add(char16_t from, char16_t to) { ranges.emplace_back(from, to); }
    void addAll(const CharSet &other);
    void finish();
    bool contains(char16_t unit) const
    {
        if (everything)
            return true;
        if (unit < 128)
            return (ascii[unit >> 6] >> (unit & 63)) & 1;
        return containsSlow(unit);
    }
    bool inRanges(char16_t unit) const;

private:
    bool containsSlow(char16_t unit) const;
};

enum class Op : uint8_t {
    Char,       // a: the unit
    CharFolded, // a: the canonical form
    Any,        // any unit but a line end
    Set,        // a: index into sets
    LineStart,
    LineEnd,
    InputStart,
    InputEnd,
    WordBoundary,
    NotWordBoundary,
    BackRef, // a: group
    Split,   // try a, then b
    Jump,    // a
    Save,    // a: register takes the position
    LoopInit,
    LoopHead,
    LoopIter,
    LoopTail,   // a: index into loops
    SimpleLoop, // a: index into simpleLoops; b: greedy; the unit test is the instruction after
    LookBegin,
    LookEnd, // a: index into looks
    Match,
};

struct Inst
{
    Op op;
    int a = 0;
    int b = 0;
};

// A quantified atom that is more than one unit long, or may capture: counted, with ECMAScript's
// rule that an iteration beyond the minimum may not match empty.
struct Loop
{
    int countRegister = 0;
    int startRegister = 0;
    int min = 0;
    int max = 0; // kInfinite for none
    bool greedy = true;
    int iterPc = 0;
    int exitPc = 0;
    int clearFrom = 0; // capture registers of the groups inside, reset at each iteration
    int clearTo = 0;
};

// A quantified single-unit atom: one entry on the backtrack stack however many it matches.
struct SimpleLoop
{
    int min = 0;
    int max = 0;
    // When what follows must begin with a fixed unit (Char or CharFolded, else Match: none),
    // positions where it cannot begin are passed over instead of tried.
    Op nextOp = Op::Match;
    int nextUnit = 0;
};

struct Look
{
    bool negative = false;
    int afterPc = 0;
};

constexpr int kInfinite = 0x7fffffff;

struct Program
{
    std::vector<Inst> code;
    std::vector<CharSet> sets;
    std::vector<Loop> loops;
    std::vector<SimpleLoop> simpleLoops;
    std::vector<Look> looks;
    int groupCount = 0; // capturing groups, without the whole match
    int registerCount = 0;
    int mostPushes = 2; // backtracking entries one instruction may push, at most
    bool ignoreCase = false;
    // A bit for each unit a match can start with; empty when a match may start anywhere.
    std::vector<uint64_t> firstUnits;
    // The units every match begins with, as the Char and CharFolded instructions that open the
    // code: a start where they are not is passed over without running the program.
    std::vector<Inst> prefix;

    // About what the program holds in memory.
    size_t bytes() const;
};

} // namespace ftq::regex
