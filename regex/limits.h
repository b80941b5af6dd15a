#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

// What one run of the engine may spend: work until a stop or a deadline, memory up to a budget.
namespace ftq::regex {

using Clock = std::chrono::steady_clock;

// The backtracking stack, the match list with its group offsets and the pattern's tree while it
// is compiled, together. node keeps a hostile page's run within about this much too.
inline constexpr size_t defaultMemoryBudget = size_t{64} << 20;

struct Limits
{
    Clock::time_point deadline = Clock::time_point::max();
    size_t memoryBudget = defaultMemoryBudget;
};

// Why a run gave no answer.
enum class Failure {
    none,
    rejected, // the pattern is not ECMAScript
    limit,    // stopped, or past its deadline
    budget,   // it needed more memory than its budget, or the system had none left
};

// The work of one run, counted in units of the subject scanned or compared, instructions stepped
// and backtracking entries walked. Every loop that can run over the subject spends here, so a
// stop or the deadline is seen within a fraction of a millisecond wherever the run is.
class Work
{
public:
    Work(const std::atomic<bool> &stop, Clock::time_point deadline)
        : m_stop(stop), m_deadline(deadline)
    {}

    // False once the run must end, and ever after.
    bool spend(uint64_t units)
    {
        m_spent += units;
        return m_spent < m_nextLook || look();
    }

    // The most work between two looks at the stop and the clock: well under a millisecond.
    static constexpr uint64_t lookEvery = uint64_t{1} << 16;

private:
    bool look();

    const std::atomic<bool> &m_stop;
    Clock::time_point m_deadline;
    uint64_t m_spent = 0;
    uint64_t m_nextLook = 0; // the first spend looks at once: a run may start stopped
    bool m_ended = false;
};

// Bytes a run may still take. Growing storage takes its new size before it lets go of the old,
// so the copy in between is counted too.
class Budget
{
public:
    explicit Budget(size_t bytes) : m_left(bytes) {}

    bool take(size_t bytes)
    {
        if (bytes > m_left)
            return false;
        m_left -= bytes;
        return true;
    }
    void give(size_t bytes) { m_left += bytes; }
    size_t left() const { return m_left; }

private:
    size_t m_left;
};

} // namespace ftq::regex
