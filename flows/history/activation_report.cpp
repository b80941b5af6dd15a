/*
 * Hands an entry's six values to reportOf in the order the report lists them.
 */
#include "flows/history/activation_report.h"

#include "flows/query.h"

namespace ftq {

std::string activationReport(const ReportValues &values)
{
    return reportOf({values.model, values.serial, values.firstActivation, values.lastRestore,
                     values.faceTimeNumber, values.lookupsLeft});
}

} // namespace ftq
