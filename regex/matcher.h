#pragma once

#include "regex/limits.h"
#include "regex/program.h"

#include <string_view>
#include <vector>

namespace ftq::regex {

enum class Outcome { matched, failed, stopped, exhausted };

// Runs a program over one subject by backtracking, on an explicit stack so that long subjects
// need no deep native recursion. Its work is spent from `work` and its stack taken from `budget`.
class Matcher
{
public:
    Matcher(const Program &program, std::u16string_view subject, Work &work, Budget &budget);
    ~Matcher();
    Matcher(const Matcher &) = delete;
    Matcher &operator=(const Matcher &) = delete;

    // ECMAScript's matcher at `start`; on a match registers() holds 2 per group (the whole match
    // first), -1 where a group took no part.
    Outcome matchAt(int start);
    const std::vector<int> &registers() const { return m_registers; }

    // The first position from `from` on where a match can start, by the program's first units;
    // the subject's size when there is none, -1 when the work ran out meanwhile.
    int nextStart(int from);

private:
    struct Entry
    {
        int kind;
        int x;
        int y;
        int z;
    };

    bool test(const Inst &inst, int pos) const;
    bool canFollow(const SimpleLoop &loop, int pos) const;
    bool isWordAt(int pos) const;
    bool backReference(int group, int &pos);
    void set(int reg, int value);
    void cutLook(bool keepUndos, int &pos);
    bool growStack();
    int scanForward(const Inst &unit, int pos, int most);
    Outcome run(int pc, int pos);

    const Program &m_program;
    std::u16string_view m_s;
    Work &m_work;
    Budget &m_budget;
    const char16_t *m_canonical;
    std::vector<int> m_registers;
    std::vector<Entry> m_stack;
    size_t m_taken = 0; // bytes of the budget that the stack and registers hold
};

} // namespace ftq::regex
