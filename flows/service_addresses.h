#pragma once

// The remote side's addresses, build-time constants from the CMake cache variables of the same
// names. They live in one generated file, so aiming a build elsewhere recompiles only that file.
namespace ftq {

extern const char serviceBase[];           // FTQ_SERVICE_BASE: the look-up service
extern const char updatePageAddress[];     // FTQ_UPDATE_PAGE: the page with the update fields
extern const char connectionTestAddress[]; // FTQ_CONNECTION_TEST: a home page that should answer

} // namespace ftq
