#pragma once

#include "flows/service_endpoint.h"

// The one place where the flows join the program's shell.
namespace ftq {

class MainWindow;
class WindowLoader;
struct UpdateCheckSettings;

// Where the look-up and the binding post.
struct LookupEndpoints
{
    ServiceEndpoint query = queryEndpoint();
    ServiceEndpoint binding = bindingEndpoint();
};

// Defines the update and binding windows in `windows` for the main window's creation handler to
// load, and joins the main window's query and bind buttons to their flows, all aimed at the
// program's own addresses; keeps the look-ups in the program's history.
void wireFlows(WindowLoader &windows, MainWindow &mainWindow);

// The same with the flows aimed elsewhere, as tests and benchmarks need.
void wireFlowsWith(WindowLoader &windows, MainWindow &mainWindow,
                   const UpdateCheckSettings &updateCheck, const LookupEndpoints &lookup = {});

} // namespace ftq
