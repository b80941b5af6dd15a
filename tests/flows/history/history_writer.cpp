// history_writer loop PATH FIRST SIZE: adds entries FIRST, FIRST+1, ... with replies of SIZE
// bytes, for ever.
// history_writer fill PATH FIRST SIZE LIMIT: the same with files capped at LIMIT bytes more than
// the history has now, until a write fails.
// Prints "begin N" before and "done N" after each add, and "failed N" when one fails.
#include "flows/history/history_store.h"
#include "tests/flows/history/history_fixture.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QFileInfo>

int main(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    const bool fill = std::strcmp(argv[1], "fill") == 0;
    QCoreApplication app(argc, argv);
    ftq::HistoryStore store(QString::fromLocal8Bit(argv[2]));
    if (!store.isOpen())
        return 3;
    if (fill) {
        if (argc < 6)
            return 2;
        // A write past the cap fails with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const auto cap = static_cast<rlim_t>(QFileInfo(store.path()).size() + std::atoll(argv[5]));
        const rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 4;
    }
    const qsizetype replySize = std::atoi(argv[4]);
    for (int n = std::atoi(argv[3]);; ++n) {
        const ftq::LookupEntry entry = ftq::testing::seriesEntry(n, replySize);
        std::printf("begin %d\n", n);
        std::fflush(stdout);
        if (store.add(entry) == 0) {
            std::printf("failed %d\n", n);
            std::fflush(stdout);
            return 0;
        }
        std::printf("done %d\n", n);
        std::fflush(stdout);
    }
}
