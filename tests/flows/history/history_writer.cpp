// history_writer loop PATH FIRST SIZE: adds entries FIRST, FIRST+1, ... with replies of SIZE
// bytes, for ever.
// history_writer fill PATH FIRST SIZE LIMIT: the same with files capped at LIMIT bytes more than
// the history's files have now, until a write fails.
// Prints "begin N" before and "done N" after each add, and "failed N" when one fails, followed
// by "full" when the store took it for a full disk.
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
    if (!store.isWritable())
        return 3;
    if (fill) {
        if (argc < 6)
            return 2;
        // A write past the cap fails with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // Past the larger of the file and its journal, which a killed writer may have left long.
        const qint64 now = std::max(QFileInfo(store.path()).size(),
                                    QFileInfo(store.path() + QStringLiteral("-wal")).size());
        const auto cap = static_cast<rlim_t>(now + std::atoll(argv[5]));
        const rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 4;
    }
    const qsizetype replySize = std::atoi(argv[4]);
    for (int n = std::atoi(argv[3]);; ++n) {
        const ftq::LookupEntry entry = ftq::testing::seriesEntry(n, replySize);
        std::printf("begin %d\n", n);
        std::fflush(stdout);
        const std::shared_ptr<ftq::HistoryWrite> write = store.addLater(entry);
        while (!write->isFinished())
            ftq::waitForWorker(write->finished(), std::chrono::hours(1));
        if (!write->succeeded()) {
            const bool full = write->problem() == ftq::HistoryProblem::diskFull;
            std::printf("failed %d%s\n", n, full ? " full" : "");
            std::fflush(stdout);
            return 0;
        }
        std::printf("done %d\n", n);
        std::fflush(stdout);
    }
}
