// soak_driver BASE [Qt options]: the program exactly as main starts it, with its flows and update
// check aimed at the stand-in at BASE ("http://127.0.0.1:PORT") in place of the build-time
// addresses, and each web page it would open in a browser written to stdout ("open ADDRESS")
// instead. soak.py drives it.
#include "app/open_address.h"
#include "app/start_up.h"
#include "flows/history_wiring.h"
#include "flows/program_wiring.h"
#include "flows/update_window.h"
#include "tools/standin/lookup.h"
#include "tools/standin/service.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: soak_driver BASE [Qt options]\n");
        return 2;
    }
    const std::string base = argv[1];
    // Qt sees the program's name and its own options only.
    argv[1] = argv[0];
    int qtArgc = argc - 1;
    return ftq::startUp(qtArgc, argv + 1,
                        [&base](ftq::WindowLoader &windows, ftq::MainWindow &mainWindow) {
                            ftq::setAddressOpener([](const std::string &address) {
                                std::printf("open %s\n", address.c_str());
                                std::fflush(stdout);
                            });
                            ftq::UpdateCheckSettings check = ftq::programUpdateCheck(windows);
                            check.connectionTestAddress = base + ftq::standin::homePath;
                            check.pageAddress = base + ftq::standin::updatePath;
                            // The program's own endpoints, reply limits and all, at BASE.
                            ftq::LookupEndpoints lookup;
                            lookup.query.url = base + ftq::standin::lookupPath;
                            lookup.binding.url = base + ftq::standin::bindingPath;
                            ftq::wireFlowsWith(windows, mainWindow, check, lookup);
                            ftq::wireHistory(mainWindow, ftq::programHistory());
                        });
}
