#include "flows/history_wiring.h"

#include "app/form_window.h"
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
    setLookupRecorder([history = QPointer<HistoryStore>(&store)](
                          const std::string &key, const std::string &decodedReply,
                          const QueryReading &reading) -> std::shared_ptr<HistoryWrite> {
        if (!history)
            return nullptr;
        const RecordValues &v = reading.values;
        return history->addLater(lookupEntry(
            key, {v[0], v[1], v[2], v[3], v[4], v[5]}, decodedReply,
            reading.outcome == QueryOutcome::activationRecord, QDateTime::currentDateTimeUtc()));
    });
    QObject::connect(&mainWindow, &MainWindow::historyRequested, &mainWindow,
                     [&mainWindow, &store] {
                         // Off first, as for the binding window: the main window stays on top
                         // after the update check, and the history must come up in front of it.
                         setAlwaysOnTop(mainWindow, false);
                         openHistoryWindow(store);
                     });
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
