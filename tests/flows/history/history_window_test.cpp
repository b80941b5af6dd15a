#include "app/notice_box.h"
#include "app/widget_text.h"
#include "flows/history/history_csv.h"
#include "flows/history/history_store.h"
#include "flows/history/history_window.h"
#include "tests/flows/history/history_fixture.h"
#include "ui_history_window.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace ftq;

namespace {

// Answers every notice with `code` and keeps what was asked.
struct Answerer
{
    explicit Answerer(int code)
    {
        setNoticeAnswerer([this, code](const NoticeRequest &request) {
            asked.push_back(request);
            return code;
        });
    }
    ~Answerer() { setNoticeAnswerer({}); }

    std::vector<NoticeRequest> asked;
};

// Answers the export dialog with `path`, and keeps how often it was asked.
struct PathAnswer
{
    explicit PathAnswer(QString path)
    {
        setExportPathAsker([this, path](QWidget *, const QString &) {
            ++asked;
            return path;
        });
    }
    ~PathAnswer() { setExportPathAsker({}); }

    int asked = 0;
};

QString cell(QWidget &window, int row, int column)
{
    auto &form = static_cast<HistoryWindow &>(window).form();
    return form.超级列表框1->model()->index(row, column).data().toString();
}

QStringList serialsShown(HistoryWindow &window)
{
    QStringList serials;
    for (int row = 0; row < window.form().超级列表框1->model()->rowCount(); ++row)
        serials << cell(window, row, 2);
    return serials;
}

void selectRows(HistoryWindow &window, std::initializer_list<int> rows)
{
    QTableView *list = window.form().超级列表框1;
    list->clearSelection();
    for (const int row : rows)
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class HistoryWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<HistoryStore> m_store;
    std::vector<LookupEntry> m_entries; // newest first

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store =
            std::make_unique<HistoryStore>(m_dir->filePath(QStringLiteral("history.sqlite3")));
        QVERIFY(m_store->isOpen());
        m_entries.clear();
        for (const int n : {1, 2, 3}) {
            LookupEntry entry = testing::seriesEntry(n);
            entry.id = m_store->add(entry);
            entry.reply.clear(); // lists carry no replies
            m_entries.insert(m_entries.begin(), entry);
        }
    }

    void cleanup()
    {
        m_store.reset();
        m_dir.reset();
        QApplication::clipboard()->clear();
    }

    void lists_newestFirstWithKeysMasked()
    {
        HistoryWindow window(*m_store);
        QCOMPARE(serialsShown(window),
                 (QStringList{QStringLiteral("F2LXK0003HG7F"), QStringLiteral("F2LXK0002HG7F"),
                              QStringLiteral("F2LXK0001HG7F")}));
        const LookupEntry &newest = m_entries.front();
        QCOMPARE(cell(window, 0, 0),
                 newest.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        QCOMPARE(cell(window, 0, 1), newest.model);
        QCOMPARE(cell(window, 0, 3), newest.faceTimeNumber);
        QCOMPARE(cell(window, 0, 4), QStringLiteral("KEY********FGH"));
        QCOMPARE(window.form().标签2->text(), QStringLiteral("共 3 条记录"));
        QVERIFY(!window.form().按钮1->isEnabled()); // nothing selected yet
    }

    void lookupRecordedWhileOpen_showsAtTheTop()
    {
        HistoryWindow window(*m_store);
        recordLookup(*m_store, "NEWKEY0123456789", {"iPhone 15", "SN-NEW", "", "", "+1 555", "9"},
                     "FirstActivateTime", true);
        QCOMPARE(serialsShown(window).front(), QStringLiteral("SN-NEW"));
        QCOMPARE(window.form().标签2->text(), QStringLiteral("共 4 条记录"));
    }

    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<QString>("count");
        const QString s1 = QStringLiteral("F2LXK0001HG7F");
        const QString s2 = QStringLiteral("F2LXK0002HG7F");
        const QString s3 = QStringLiteral("F2LXK0003HG7F");
        QTest::newRow("empty") << QString() << QStringList{s3, s2, s1}
                               << QStringLiteral("共 3 条记录");
        QTest::newRow("model") << QStringLiteral("深空黑色 2") << QStringList{s2}
                               << QStringLiteral("筛选出 1 条，共 3 条");
        QTest::newRow("serial, lower case") << QStringLiteral("f2lxk0003") << QStringList{s3}
                                            << QStringLiteral("筛选出 1 条，共 3 条");
        QTest::newRow("FaceTime number") << QStringLiteral("0013 0001") << QStringList{s1}
                                         << QStringLiteral("筛选出 1 条，共 3 条");
        QTest::newRow("key") << QStringLiteral("KEY-2-") << QStringList{s2}
                             << QStringLiteral("筛选出 1 条，共 3 条");
        QTest::newRow("nothing") << QStringLiteral("iPhone 6") << QStringList{}
                                 << QStringLiteral("筛选出 0 条，共 3 条");
    }

    void filter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, serials);
        QFETCH(QString, count);
        HistoryWindow window(*m_store);
        window.form().编辑框1->setText(text);
        QCOMPARE(serialsShown(window), serials);
        QCOMPARE(window.form().标签2->text(), count);
    }

    // The filter's clear button, which shows once there is a filter, is named for screen
    // readers, and pressing it through its accessible action clears the filter.
    void filterClearButton_namedAndClears()
    {
        HistoryWindow window(*m_store);
        window.show();
        window.form().编辑框1->setText(QStringLiteral("0002"));
        auto *clear = window.form().编辑框1->findChild<QToolButton *>();
        QVERIFY(clear);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(clear);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral(u"清除筛选"));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(window.form().编辑框1->text().isEmpty());
        QCOMPARE(serialsShown(window).size(), 3);
    }

    void selectedEntry_showsItsReportAndCopiesItExactly()
    {
        HistoryWindow window(*m_store);
        window.form().编辑框1->setText(QStringLiteral("0002"));
        selectRows(window, {0});
        const LookupEntry &entry = m_entries[1];
        const QString report =
            QStringLiteral("           设备型号：  ") + entry.model +
            QStringLiteral("\n\n       序列号或IMEI：  ") + entry.serial +
            QStringLiteral("\n\n       首次激活日期：  ") + entry.firstActivation +
            QStringLiteral("\n\n   最后刷机激活日期：  ") + entry.lastRestore +
            QStringLiteral("\n\n   FaceTime激活号码：  ") + entry.faceTimeNumber +
            QStringLiteral("\n\n   剩余可用查询次数：  ") + entry.lookupsLeft +
            QStringLiteral("次 \n\n");
        QVERIFY(window.form().编辑框2->toPlainText().contains(report));

        window.form().按钮1->click();
        QCOMPARE(QApplication::clipboard()->text(), report);
        QCOMPARE(window.form().标签2->text(), QStringLiteral("报告已复制到剪贴板"));

        QApplication::clipboard()->clear();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.form().超级列表框1->setFocus();
        QTest::keyClick(window.form().超级列表框1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), report);
    }

    void severalSelected_copiesTheirReportsInListOrder()
    {
        HistoryWindow window(*m_store);
        selectRows(window, {2, 0});
        window.form().按钮1->click();
        QCOMPARE(QApplication::clipboard()->text(),
                 HistoryWindow::reportText(m_entries[0]) + HistoryWindow::reportText(m_entries[2]));
        QVERIFY(window.form().编辑框2->toPlainText().isEmpty());
    }

    void unreadReport_saysSoBesideTheEmptyValues()
    {
        HistoryWindow window(*m_store);
        selectRows(window, {0}); // entry 3: its report could not be read
        QVERIFY(!m_entries[0].reportRead);
        QVERIFY(window.form().编辑框2->toPlainText().endsWith(
            QStringLiteral("本次查询的报告未能读出")));
    }

    void exportsCsv_data()
    {
        QTest::addColumn<bool>("selectedOnly");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("exported"); // positions in m_entries
        QTest::newRow("selection") << true << QString() << QList<int>{0, 2};
        QTest::newRow("everything, whatever the filter")
            << false << QStringLiteral("0002") << QList<int>{0, 1, 2};
    }

    void exportsCsv()
    {
        QFETCH(bool, selectedOnly);
        QFETCH(QString, filter);
        QFETCH(QList<int>, exported);
        HistoryWindow window(*m_store);
        window.form().编辑框1->setText(filter);
        if (selectedOnly)
            selectRows(window, {0, 2});
        const QString path = m_dir->filePath(QStringLiteral("out"));
        PathAnswer answer(path);
        Answerer notices(1);
        (selectedOnly ? window.form().按钮2 : window.form().按钮3)->click();

        std::vector<LookupEntry> expected;
        for (const int i : exported)
            expected.push_back(m_entries[static_cast<std::size_t>(i)]);
        const QByteArray csv = readFile(path + QStringLiteral(".csv"));
        QCOMPARE(csv, historyCsv(expected));
        QCOMPARE(testing::readCsv(csv).size(), expected.size() + 1);
        QCOMPARE(notices.asked.size(), std::size_t(1));
        QCOMPARE(toUiText(notices.asked[0].message), QStringLiteral("导出成功！"));
    }

    void exportCancelledOrFailing_writesNothingOrSaysSo()
    {
        HistoryWindow window(*m_store);
        {
            PathAnswer cancel{QString()};
            Answerer notices(1);
            window.form().按钮3->click();
            QCOMPARE(cancel.asked, 1);
            QVERIFY(notices.asked.empty());
        }
        PathAnswer unwritable(m_dir->filePath(QStringLiteral("no/such/folder/out.csv")));
        Answerer notices(1);
        window.form().按钮3->click();
        QCOMPARE(notices.asked.size(), std::size_t(1));
        QCOMPARE(toUiText(notices.asked[0].message), QStringLiteral("导出失败 请检查保存位置！"));
    }

    void delete_removesTheSelectedEntriesOnly()
    {
        HistoryWindow window(*m_store);
        window.form().编辑框1->setText(QStringLiteral("0002"));
        selectRows(window, {0});
        window.form().按钮4->click();
        QCOMPARE(serialsShown(window), QStringList());
        window.form().编辑框1->clear();
        QCOMPARE(serialsShown(window),
                 (QStringList{QStringLiteral("F2LXK0003HG7F"), QStringLiteral("F2LXK0001HG7F")}));
        QVERIFY(!m_store->entry(m_entries[1].id));
        QVERIFY(!window.form().按钮4->isEnabled());
    }

    void clear_onlyAfterYes()
    {
        HistoryWindow window(*m_store);
        {
            Answerer no(7);
            window.form().按钮5->click();
            QCOMPARE(no.asked.size(), std::size_t(1));
            QCOMPARE(no.asked[0].style, noticeStyle::yesNo);
            QCOMPARE(toUiText(no.asked[0].message),
                     QStringLiteral("确定要清空全部查询记录吗？清空后无法恢复！"));
            QCOMPARE(m_store->entries().size(), std::size_t(3));
        }
        Answerer yes(6);
        window.form().按钮5->click();
        QVERIFY(m_store->entries().empty());
        QCOMPARE(serialsShown(window), QStringList());
        QCOMPARE(window.form().标签2->text(), QStringLiteral("共 0 条记录"));
        QVERIFY(!window.form().按钮3->isEnabled());
        QVERIFY(!window.form().按钮5->isEnabled());
    }

    void historyThatCannotOpen_saysSoAndOffersNothing()
    {
        const QString path = m_dir->filePath(QStringLiteral("not-a-history"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        HistoryStore broken(path);
        HistoryWindow window(broken);
        QCOMPARE(window.form().标签2->text(), QStringLiteral("查询记录无法打开！"));
        for (QPushButton *button : window.findChildren<QPushButton *>())
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    }

    void openHistoryWindow_bringsTheOpenOneForward()
    {
        QWidget *first = openHistoryWindow(*m_store);
        QVERIFY(first && first->isVisible());
        QCOMPARE(openHistoryWindow(*m_store), first);
        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget *second = openHistoryWindow(*m_store);
        QVERIFY(second && second->isVisible());
        second->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(HistoryWindowTest)
#include "history_window_test.moc"
