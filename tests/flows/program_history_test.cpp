// The program's history opens once the application exists and is closed as the application
// ends, so no connection to the SQL driver, a plugin, outlives it.
#include "flows/history/history_store.h"
#include "flows/history_wiring.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgramHistory, openWhileTheApplicationLives_closedAsItEnds)
{
    const QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    int argc = 1;
    char name[] = "program_history_test";
    char *argv[] = {name, nullptr};
    {
        const QCoreApplication application(argc, argv);
        ftq::HistoryStore &store = ftq::programHistory();
        EXPECT_TRUE(store.isOpen()) << store.errorText().toStdString();
        EXPECT_TRUE(store.path().startsWith(data.path()));
        EXPECT_EQ(&ftq::programHistory(), &store);
        EXPECT_EQ(QSqlDatabase::connectionNames().size(), 1);
    }
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
}
