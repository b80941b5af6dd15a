// --help and --version: answered on standard output before anything starts, so they work
// without a display and touch neither the network nor a file; Qt's own options still reach Qt.
#include "app/build_constants.h"
#include "app/command_line.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sstream>
#include <vector>

// Registered so that a QTest data column can hold the raw argument list and QFETCH can copy it
// back out.
Q_DECLARE_METATYPE(std::vector<const char *>)

namespace {

// Built from the same constant the program prints, so a new version number needs no change here.
const QString versionLine = QStringLiteral("ftquery ") + QLatin1String(ftq::programVersion);

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answer_data()
    {
        QTest::addColumn<std::vector<const char *>>("arguments");
        QTest::addColumn<QString>("answer"); // "help", "version" or "" for none: the program runs
        using Args = std::vector<const char *>;
        QTest::newRow("--help") << Args{"--help"} << "help";
        QTest::newRow("-h") << Args{"-h"} << "help";
        QTest::newRow("--version") << Args{"--version"} << "version";
        // Qt's options, and values such as "offscreen", are stepped over, so the later --version
        // still answers.
        QTest::newRow("after Qt's options")
            << Args{"-platform", "offscreen", "-reverse", "--version"} << "version";
        QTest::newRow("after a double-dash Qt option")
            << Args{"--style", "fusion", "--help"} << "help";
        QTest::newRow("the first one answers") << Args{"--version", "--help"} << "version";
        QTest::newRow("nothing") << Args{} << "";
        QTest::newRow("Qt's options alone") << Args{"-platform", "offscreen"} << "";
        // "-qwindowtitle" takes the next word as its value, so "--help" here is a title, not a
        // request, and nothing answers.
        QTest::newRow("an option's value") << Args{"-qwindowtitle", "--help"} << "";
        // Words after "--" are never read as options.
        QTest::newRow("after --") << Args{"--", "--help"} << "";
        QTest::newRow("a Qt option with its value attached")
            << Args{"-style=fusion", "--version"} << "version";
        // Only the exact spellings count: a longer name or a single-dash long form is not an
        // answer.
        QTest::newRow("not ours") << Args{"--helpme", "-version", "-help"} << "";
    }

    void answer()
    {
        QFETCH(std::vector<const char *>, arguments);
        QFETCH(QString, answer);
        std::ostringstream out;
        // An empty optional means nothing was answered and the program should go on to start; then
        // nothing may have been written to out either.
        const std::optional<int> code = ftq::answerCommandLine(arguments, out);
        const QString printed = QString::fromStdString(out.str());
        if (answer.isEmpty()) {
            QVERIFY(!code);
            QVERIFY(printed.isEmpty());
            return;
        }
        // Both answers end the program with exit code 0.
        QCOMPARE(code, std::optional<int>(0));
        if (answer == u"version")
            QCOMPARE(printed, versionLine + u'\n');
        else
            QVERIFY2(printed.startsWith(u"Usage: ftquery ") && printed.contains(u"-platform") &&
                         printed.contains(u"--version") && printed.endsWith(u'\n'),
                     qPrintable(printed));
    }

    // The real program, started the way a user at a text console starts it: no display, no
    // platform chosen, a home of its own that must stay empty.
    void program_answersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("--help") << QStringList{u"--help"_qs} << u"Usage: ftquery [QT-OPTION]..."_qs;
        QTest::newRow("--version") << QStringList{u"--version"_qs} << versionLine;
        QTest::newRow("-platform offscreen --version")
            << QStringList{u"-platform"_qs, u"offscreen"_qs, u"--version"_qs} << versionLine;
    }

    void program_answersWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        const QTemporaryDir home;
        QProcess program;
        // Only PATH, HOME and LANG reach the program, so no display variable or platform choice is
        // inherited from the session running the test.
        QProcessEnvironment environment;
        environment.insert(u"PATH"_qs, qEnvironmentVariable("PATH"));
        // HOME is the empty temporary folder; the check at the end proves that answering created
        // no settings or cache file there.
        environment.insert(u"HOME"_qs, home.path());
        environment.insert(u"LANG"_qs, u"C.UTF-8"_qs);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(FTQUERY), arguments);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        const QString error = QString::fromLocal8Bit(program.readAllStandardError());
        // Anything on standard error, such as a warning about a missing display, fails the row and
        // is shown in the message.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(program.exitCode(), 0);
        const QString printed = QString::fromUtf8(program.readAllStandardOutput());
        // Only the first line is compared: the heading for --help, the whole answer for --version.
        QCOMPARE(printed.section(u'\n', 0, 0), firstLine);
        QCOMPARE(
            QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }

    // Output that cannot be written is a failure, not a silent success.
    void program_unwritableOutputFails()
    {
        QProcess program;
        // Every write to /dev/full fails for lack of space, so printing the help fails and the
        // program must say so with exit code 1.
        program.setStandardOutputFile(u"/dev/full"_qs);
        program.start(QStringLiteral(FTQUERY), {u"--help"_qs});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 1);
    }
};

// No QApplication: answer() needs none, and the program under test runs in a process of its own.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
