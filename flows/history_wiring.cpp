#include "flows/history_wiring.h"

#include "app/main_window.h"
#include "flows/history/history_store.h"
#include "flows/history/history_window.h"
#include "flows/query.h"
#include "flows/query_runner.h"

#include <QCoreApplication>
#include <QPointer>

namespace ftq {

void wireHistory(MainWindow &mainWindow, HistoryStore &store)
{
    setLookupRecorder([history = QPointer<HistoryStore>(&store)](const std::string &key,
                                                                 const std::string &decodedReply,
                                                                 const QueryReading &reading) {
        if (!history)
            return;
        const RecordValues &v = reading.values;
        recordLookup(*history, key, {v[0], v[1], v[2], v[3], v[4], v[5]}, decodedReply,
                     reading.outcome == QueryOutcome::activationRecord);
    });
    QObject::connect(&mainWindow, &MainWindow::historyRequested, &store,
                     [&store] { openHistoryWindow(store); });
}

HistoryStore &programHistory()
{
    static HistoryStore *store = nullptr;
    if (!store) {
        store = new HistoryStore(defaultHistoryPath());
        qAddPostRoutine([] {
            delete store;
            store = nullptr;
        });
    }
    return *store;
}

} // namespace ftq
