#include "regex/case_fold.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <memory>
#include <vector>

namespace ftq::regex {
namespace {

char16_t canonicalOf(char16_t unit)
{
    if (!u_hasBinaryProperty(unit, UCHAR_CHANGES_WHEN_UPPERCASED))
        return unit;
    // The full mapping, as String.prototype.toUpperCase gives it: a unit whose upper case is
    // longer (U+00DF becomes SS) keeps its own form.
    UChar upper[4];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToUpper(upper, 4, &unit, 1, "", &status);
    if (U_FAILURE(status) || length != 1)
        return unit;
    if (unit >= 128 && upper[0] < 128)
        return unit;
    return upper[0];
}

std::unique_ptr<CaseTables> buildTables()
{
    auto tables = std::make_unique<CaseTables>();
    std::vector<int> first(0x10000, -1);
    std::vector<int> last(0x10000, -1);
    for (int unit = 0; unit < 0x10000; ++unit) {
        const char16_t canonical = canonicalOf(static_cast<char16_t>(unit));
        tables->canonical[unit] = canonical;
        if (first[canonical] < 0)
            first[canonical] = unit;
        else
            tables->nextSameCase[last[canonical]] = static_cast<char16_t>(unit);
        last[canonical] = unit;
    }
    for (int canonical = 0; canonical < 0x10000; ++canonical)
        if (first[canonical] >= 0)
            tables->nextSameCase[last[canonical]] = static_cast<char16_t>(first[canonical]);
    return tables;
}

} // namespace

const CaseTables &caseTables()
{
    // Never freed: a worker abandoned at its bound may still read them while the process exits.
    static const CaseTables *const tables = buildTables().release();
    return *tables;
}

} // namespace ftq::regex
