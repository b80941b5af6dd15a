// lookup_child HISTORY MODE: the program's look-up of key K1, wired as the program wires it,
// against a service of its own whose reply carries a record, keeping to the history at HISTORY.
// Prints "notice TEXT" (UTF-8) for every notice and "report 1" or "report 0" after each look-up
// (whether the report shows).
//   full: the history's files may not grow during a first look-up; a second one follows with
//         room again.
//   kill: killed by SIGKILL the moment "查询成功！" shows.
#include "tests/flows/flow_fixture.h"

#include "app/app_state.h"
#include "flows/history/history_store.h"
#include "flows/history_wiring.h"
#include "flows/query_runner.h"
#include "web/web_access.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr char successNotice[] = "\xB2\xE9\xD1\xAF\xB3\xC9\xB9\xA6\xA3\xA1"; // 查询成功！

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

bool limitFileSize(rlim_t soft)
{
    const rlimit limit{soft, RLIM_INFINITY};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool full = std::strcmp(argv[2], "full") == 0;
    const bool kill = std::strcmp(argv[2], "kill") == 0;
    const ftq::WebAccess web;
    QApplication app(argc, argv);
    ftq::initAppState();
    ftq::setResultPattern(samplePattern);

    int code = 0;
    {
        StandInService service;
        service.replyToAll({unicodeEscaped(sampleRecord)});
        FlowFixture flow(service);
        flow.onNotice = [kill](const ftq::NoticeRequest &request) {
            say(QStringLiteral("notice ") + ftq::toUiText(request.message));
            if (kill && request.message == successNotice)
                std::raise(SIGKILL);
            return 1;
        };
        ftq::HistoryStore store(QString::fromLocal8Bit(argv[1]));
        ftq::MainWindow &window = flow.mainWindow();
        ftq::wireHistory(window, store);
        const auto lookUp = [&] {
            window.form().编辑框1->setText(QStringLiteral("K1"));
            ftq::onQueryClicked(window, service.endpoint("/AppleSearch.php"));
            say(QStringLiteral("report %1").arg(window.form().透明标签1->isVisible() ? 1 : 0));
        };
        if (full) {
            // A write past the limit fails with EFBIG instead of ending the process; the journal
            // may not grow at all, as on a disk without room.
            std::signal(SIGXFSZ, SIG_IGN);
            const qint64 journal = QFileInfo(store.path() + QStringLiteral("-wal")).size();
            if (!limitFileSize(static_cast<rlim_t>(journal)))
                code = 4;
            lookUp();
            if (!limitFileSize(RLIM_INFINITY))
                code = 4;
        }
        lookUp();
        ftq::setLookupRecorder({});
    }
    return code;
}
