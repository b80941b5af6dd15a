// The program's history opens once the application exists and is closed as the application
// ends, after the writes still under way.
#include "flows/history/history_store.h"
#include "flows/history_wiring.h"
#include "tests/flows/history/history_fixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgramHistory, openWhileTheApplicationLives_closedAsItEndsWithNoWriteLost)
{
    const QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    int argc = 1;
    char name[] = "program_history_test";
    char *argv[] = {name, nullptr};
    QString path;
    {
        const QCoreApplication application(argc, argv);
        ftq::HistoryStore &store = ftq::programHistory();
        EXPECT_TRUE(store.isWritable()) << store.errorText().toStdString();
        EXPECT_TRUE(store.path().startsWith(data.path()));
        EXPECT_EQ(&ftq::programHistory(), &store);
        path = store.path();
        // Still being written as the application ends.
        for (int n = 0; n < 10; ++n)
            store.addLater(ftq::testing::seriesEntry(n, 256 << 10));
    }
    // Closed: the journal went back into the file, and every entry with it.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_EQ(ftq::testing::onFile(path, {"SELECT count(*) FROM lookups"}), "10");
}
