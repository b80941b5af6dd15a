// The main window as a screen reader meets it through Qt's accessibility interface: the report
// area read as text, with its selection and geometry, and the busy state of a look-up.
#include "tests/app/accessibility_spy.h"

#include "app/main_window.h"
#include "app/report_label.h"
#include "ui_main_window.h"

#include <QAccessible>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// A report as the window shows it: six lines, blank lines between, blanks leading the labels.
const QString report = QStringLiteral(
    u"           设备型号：  iPhone 14\n\n       序列号或IMEI：  F2LXK0ABHG7F\n\n"
    u"       首次激活日期：  2023-05-01 10:22:31\n\n   最后刷机激活日期：  2024-01-15 08:00:00\n\n"
    u"   FaceTime激活号码：  +86 138 0013 8000\n\n   剩余可用查询次数：  97次 \n\n");

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    std::unique_ptr<AccessibilitySpy> m_spy;
    std::unique_ptr<ftq::MainWindow> m_window;

    ftq::ReportLabel &reportArea() const { return *m_window->form().透明标签1; }

private Q_SLOTS:
    void init()
    {
        m_spy = std::make_unique<AccessibilitySpy>();
        m_window = std::make_unique<ftq::MainWindow>(m_keys.path());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        m_spy.reset();
    }

    // Read as a read-only text under its name, and told of each new report once, when it shows.
    void reportArea_readsTheReportAndAnnouncesEachNewOne()
    {
        QAccessibleInterface *area = accessible(&reportArea());
        QVERIFY(area);
        QCOMPARE(area->role(), QAccessible::EditableText);
        QCOMPARE(area->text(QAccessible::Name), QStringLiteral(u"查询结果"));
        QVERIFY(area->state().readOnly);
        QVERIFY(area->state().multiLine);
        QVERIFY(area->state().selectableText);
        QVERIFY(area->state().focusable);

        const QString second = QString(report).replace(QStringLiteral("97"), QStringLiteral("96"));
        reportArea().hide();
        reportArea().showReport(report);
        reportArea().hide();
        reportArea().showReport(second);
        // Painted, the label lays its text out; that is no second announcement.
        reportArea().repaint();
        QTest::qWait(20);

        QAccessibleTextInterface *text = area->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), int(second.size()));
        QCOMPARE(text->text(0, text->characterCount()), second);
        QCOMPARE(area->text(QAccessible::Value), second);
        int start = 0;
        int end = 0;
        QCOMPARE(
            text->textAtOffset(report.indexOf(u"F2LX"), QAccessible::LineBoundary, &start, &end)
                .trimmed(),
            QStringLiteral(u"序列号或IMEI：  F2LXK0ABHG7F"));

        const auto told = m_spy->of(&reportArea(), QAccessible::TextUpdated);
        QCOMPARE(told.size(), std::size_t(2));
        QCOMPARE(told[0].removed, QString());
        QCOMPARE(told[0].inserted, report);
        QCOMPARE(told[1].removed, report);
        QCOMPARE(told[1].inserted, second);
        for (const AccessibilitySpy::Event &event : told) {
            QVERIFY(event.shown);
            QCOMPARE(event.position, 0);
        }
        // Still the label it always was, to whatever finds it by name and class.
        QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("透明标签1")), &reportArea());
        QCOMPARE(reportArea().metaObject()->className(), "QLabel");
    }

    void reportArea_selectionThroughTheTextInterface()
    {
        reportArea().showReport(report);
        QAccessibleTextInterface *text = accessible(&reportArea())->textInterface();
        QCOMPARE(text->selectionCount(), 0);

        const int serial = int(report.indexOf(u"F2LX"));
        text->setSelection(0, serial, serial + 12);
        QCOMPARE(reportArea().selectedText(), QStringLiteral("F2LXK0ABHG7F"));
        QCOMPARE(text->selectionCount(), 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, serial);
        QCOMPARE(end, serial + 12);
        QCOMPARE(text->cursorPosition(), serial + 12);

        text->removeSelection(0);
        QVERIFY(!reportArea().hasSelectedText());
        QCOMPARE(text->selectionCount(), 0);

        // Out-of-range offsets are held to the text.
        text->addSelection(-5, 100000);
        QCOMPARE(reportArea().selectedText().size(), report.size());
        QCOMPARE(text->text(-3, 4), report.left(4));
        QCOMPARE(text->text(int(report.size()) - 2, 100000), report.right(2));
    }

    // A magnifier or a braille display follows characters by their place on screen.
    void reportArea_characterPlacesMatchWhatIsDrawn_data()
    {
        QTest::addColumn<QString>("character");
        QTest::newRow("first") << QStringLiteral(u"设");
        QTest::newRow("serial's first digit") << QStringLiteral(u"2LX");
        QTest::newRow("last line's 次") << QStringLiteral(u"次");
    }

    void reportArea_characterPlacesMatchWhatIsDrawn()
    {
        QFETCH(QString, character);
        reportArea().showReport(report);
        QAccessibleTextInterface *text = accessible(&reportArea())->textInterface();
        const int offset = int(report.indexOf(character));
        const QRect place = text->characterRect(offset);
        QVERIFY(!place.isEmpty());
        const QRect area(reportArea().mapToGlobal(QPoint()), reportArea().size());
        QVERIFY2(area.contains(place),
                 qPrintable(QStringLiteral("%1,%2").arg(place.x()).arg(place.y())));
        QCOMPARE(text->offsetAtPoint(place.center()), offset);
        QCOMPARE(text->characterRect(-1), QRect());
        QCOMPARE(text->characterRect(int(report.size())), QRect());
    }

    // The look-up's busy picture and text make the window busy, and a change is announced once.
    void busy_isTheWindowsStateAndAnnounced()
    {
        QAccessibleInterface *window = accessible(m_window.get());
        QVERIFY(!window->state().busy);
        m_window->setBusy(true);
        QVERIFY(m_window->form().图片框1->isVisible());
        QVERIFY(m_window->form().透明标签3->isVisible());
        QVERIFY(window->state().busy);
        m_window->setBusy(true);
        m_window->setBusy(false);
        QVERIFY(!m_window->form().图片框1->isVisible());
        QVERIFY(!m_window->form().透明标签3->isVisible());
        QVERIFY(!window->state().busy);

        const auto changes = m_spy->of(m_window.get(), QAccessible::StateChanged);
        QCOMPARE(std::count_if(changes.begin(), changes.end(),
                               [](const auto &event) { return event.changed.busy; }),
                 2);

        QAccessibleInterface *picture = accessible(m_window->form().图片框1);
        QCOMPARE(picture->role(), QAccessible::Animation);
        QCOMPARE(picture->text(QAccessible::Name), QStringLiteral(u"查询进度"));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
