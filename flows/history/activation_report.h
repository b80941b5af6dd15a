#pragma once

#include <string>

// The six values of an activation record and the report the main window shows for them.
namespace ftq {

// Texts in code page 936, in the order the report lists them.
struct ReportValues
{
    std::string model;
    std::string serial; // serial number or IMEI
    std::string firstActivation;
    std::string lastRestore; // last restore-and-activate
    std::string faceTimeNumber;
    std::string lookupsLeft;

    bool operator==(const ReportValues &) const = default;
};

// The six-line report, labels and line breaks included, in code page 936.
std::string activationReport(const ReportValues &values);

} // namespace ftq
