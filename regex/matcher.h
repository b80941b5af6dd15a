#pragma once

#include "regex/program.h"

#include <atomic>
#include <string_view>
#include <vector>

namespace ftq::regex {

enum class Outcome { matched, failed, stopped, exhausted };

// Runs a program over one subject by backtracking, on an explicit stack so that long subjects
// need no deep native recursion.
class Matcher
{
public:
    Matcher(const Program &program, std::u16string_view subject, const std::atomic<bool> &stop);

    // ECMAScript's matcher at `start`; on a match registers() holds 2 per group (the whole match
    // first), -1 where a group took no part.
    Outcome matchAt(int start);
    const std::vector<int> &registers() const { return m_registers; }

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
    bool backReference(int group, int &pos) const;
    void set(int reg, int value);
    void cutLook(bool keepUndos, int &pos);
    Outcome run(int pc, int pos);

    const Program &m_program;
    std::u16string_view m_s;
    const std::atomic<bool> &m_stop;
    const char16_t *m_canonical;
    std::vector<int> m_registers;
    std::vector<Entry> m_stack;
    unsigned m_steps = 0;
};

} // namespace ftq::regex
