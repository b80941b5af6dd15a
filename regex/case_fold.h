#pragma once

// ECMAScript's case rule for a pattern that ignores case, outside Unicode mode: two units are the
// same letter when their canonical forms agree.
namespace ftq::regex {

struct CaseTables
{
    // The unit's upper case when that is one unit, except that nothing outside ASCII becomes
    // ASCII; else the unit itself.
    char16_t canonical[0x10000];
    // Every unit lies on a ring of the units with its canonical form; a lone unit points to itself.
    char16_t nextSameCase[0x10000];
};

// Built on first use, shared by every thread afterwards.
const CaseTables &caseTables();

} // namespace ftq::regex
