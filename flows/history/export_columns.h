#pragma once

#include "flows/history/history_texts.h"
#include "flows/history/lookup_entry.h"

#include <QString>

#include <array>

// The columns every export format writes, in their order: 查询时间, Key (masked as in the lists),
// the six values, 报告可读. The replies are left out.
namespace ftq {

inline constexpr std::array exportHeaders{
    historyText::time,
    historyText::key,
    historyText::model,
    historyText::serial,
    historyText::firstActivation,
    historyText::lastRestore,
    historyText::faceTimeNumber,
    historyText::lookupsLeft,
    historyText::reportRead,
};
inline constexpr std::size_t exportColumnCount = exportHeaders.size();

// An entry's texts by column. Column 0, the time, is left empty: each format writes it its own
// way.
std::array<QString, exportColumnCount> exportTexts(const LookupEntry &entry);

} // namespace ftq
