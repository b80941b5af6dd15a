/*
 * Tests the skin table, and the style sheets and palettes that applySkin installs. Each skin must
 * parse, paint a sample window without Qt warnings, refer only to url() files that exist, keep
 * text and input borders at fixed contrast ratios, and look clearly different from every other
 * skin. init installs a handler that gathers warnings into g_warnings, and cleanup restores the
 * previous one. Both reset to skin 0, so each test starts and ends with no skin applied. The
 * colour checks read variables from the skin source, while the applySkin tests compare palettes
 * and grabbed images of real windows.
 */
#include "skin/skin.h"
#include "skin/skin_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>

using namespace ftq;

namespace {

// Filled by collectWarnings; init empties it before each test function, so a test sees only its
// own warnings.
QStringList g_warnings;

// Everything Qt complains about while styling, less what the headless platform says anyway.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg ||
        message.startsWith(QLatin1StringView("This plugin does not support")))
        return;
    g_warnings << message;
}

// A window with every kind of widget the skins style, the way the program's forms use them.
std::unique_ptr<QMainWindow> makeWindow()
{
    // Every widget is a child of central, which the window owns, so dropping the unique_ptr
    // deletes them all. The disabled button and the checked box make sure disabled and checked
    // states get painted.
    auto window = std::make_unique<QMainWindow>();
    auto *central = new QWidget(window.get());
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(new QLineEdit(QStringLiteral("key"), central));
    layout->addWidget(new QPushButton(QStringLiteral("OK"), central));
    auto *disabled = new QPushButton(QStringLiteral("off"), central);
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    auto *box = new QCheckBox(QStringLiteral("remember"), central);
    box->setChecked(true);
    layout->addWidget(box);
    layout->addWidget(new QPlainTextEdit(QStringLiteral("log"), central));
    layout->addWidget(new QProgressBar(central));
    window->setCentralWidget(central);
    window->statusBar()->showMessage(QStringLiteral("status"));
    return window;
}

// Relative luminance: each sRGB channel in 0..1 is linearised (at or below 0.03928 divided by
// 12.92, above that raised through the 2.4 power curve) and then weighted, so black gives 0 and
// white gives 1.
double luminance(const QColor &colour)
{
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// Symmetric ratio of the lighter luminance plus 0.05 to the darker plus 0.05. It runs from 1 for
// equal colours to 21 for black on white (1.05 / 0.05); the tests require 4.5 for text and 3 for
// borders.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every colour named in a value: a plain colour, or each stop of a gradient.
QList<QColor> coloursIn(const QString &value)
{
    // Only six-digit hex colours are found, so a value with none of them gives an empty list. The
    // pattern is static, so it is compiled once.
    static const QRegularExpression hex(QStringLiteral("#[0-9a-fA-F]{6}"));
    QList<QColor> colours;
    auto matches = hex.globalMatch(value);
    while (matches.hasNext())
        colours << QColor::fromString(matches.next().captured());
    return colours;
}

// CIE L*a*b* under D65, where a distance of about 2 is just noticeable side by side.
std::array<double, 3> lab(const QColor &colour)
{
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double r = linear(colour.redF());
    const double g = linear(colour.greenF());
    const double b = linear(colour.blueF());
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Straight Euclidean distance between the two Lab points, in the same units as the threshold in
// everyPairOfSkins_looksApartAtAGlance.
double colourDistance(const QColor &a, const QColor &b)
{
    const auto la = lab(a);
    const auto lb = lab(b);
    return std::hypot(la[0] - lb[0], la[1] - lb[1], la[2] - lb[2]);
}

// A path that cannot be opened gives an empty string rather than an error.
QString resourceText(std::string_view path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Skin numbers start at 1 and the table at 0, so number 1 reads skinTable()[0]; callers pass only
// 1 to skinCount.
SkinSource sourceOf(int number)
{
    return readSkinSource(resourceText(skinTable()[std::size_t(number) - 1].resource));
}

// The first colour of a named value: for a gradient, its first stop.
QColor colourOf(const SkinSource &skin, const char *name)
{
    const auto colours = coloursIn(skin.variables.value(QLatin1StringView(name)));
    return colours.isEmpty() ? QColor() : colours.front();
}

// Supplies the data column for the per-skin tests: one row per table entry, named like "07 name",
// so a failure shows both the skin's number and its name.
void addEverySkin()
{
    QTest::addColumn<int>("number");
    for (const auto &skin : skinTable())
        QTest::addRow("%02d %s", skin.number, skin.name.data()) << skin.number;
}

} // namespace

class SkinTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void skinTable_numbersOneToThirtyThreeWithDistinctLooks();
    void everySkin_parsesAndPaintsWithoutWarnings_data() { addEverySkin(); }
    void everySkin_parsesAndPaintsWithoutWarnings();
    void everySkin_textIsReadable_data() { addEverySkin(); }
    void everySkin_textIsReadable();
    void everySkin_inputBordersStandOutFromTheWindow_data() { addEverySkin(); }
    void everySkin_inputBordersStandOutFromTheWindow();
    void everyPairOfSkins_looksApartAtAGlance();
    void applySkin_numbers_data();
    void applySkin_numbers();
    void applySkin_paintsWindowsCreatedBeforeAndAfter();
    void applySkin_withoutSkin_restoresThePlainLook();
    void applySkin_keepsColoursAWidgetSetsItself();

private:
    QtMessageHandler m_previousHandler = nullptr;
};

void SkinTest::init()
{
    // Clearing any skin before installing the handler keeps warnings from undoing an earlier skin
    // out of this test's list.
    applySkin(0);
    g_warnings.clear();
    m_previousHandler = qInstallMessageHandler(collectWarnings);
}

void SkinTest::cleanup()
{
    // The handler is restored first, so warnings from resetting to skin 0 go to the previous
    // handler rather than to g_warnings.
    qInstallMessageHandler(m_previousHandler);
    applySkin(0);
}

void SkinTest::skinTable_numbersOneToThirtyThreeWithDistinctLooks()
{
    const auto table = skinTable();
    QCOMPARE(table.size(), std::size_t(skinCount));
    QSet<QString> names;
    QSet<QByteArray> displayNames;
    QSet<QString> looks;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Entries must be numbered 1 to skinCount in table order, with no gaps.
        QCOMPARE(table[i].number, int(i) + 1);
        QVERIFY(!table[i].name.empty());
        names << QString::fromLatin1(table[i].name);
        // Short Chinese names for the menu: two or three characters of code page 936.
        const QByteArray displayName(table[i].displayName.data(), table[i].displayName.size());
        QVERIFY2(displayName.size() == 4 || displayName.size() == 6, displayName.constData());
        // Every byte must have its high bit set, so no single-byte ASCII character is mixed into a
        // name.
        QVERIFY(std::all_of(displayName.begin(), displayName.end(),
                            [](char c) { return (c & 0x80) != 0; }));
        displayNames << displayName;
        const auto skin = readSkinSource(resourceText(table[i].resource));
        // This compares the raw variable text, so one colour spelled two ways would still count as
        // two looks; everyPairOfSkins_looksApartAtAGlance compares perceived colour instead.
        looks << skin.variables.value(QStringLiteral("window")) + u' ' +
                     skin.variables.value(QStringLiteral("accent"));
    }
    QCOMPARE(names.size(), skinCount);
    QCOMPARE(displayNames.size(), skinCount);
    QCOMPARE(looks.size(), skinCount);
}

void SkinTest::everySkin_parsesAndPaintsWithoutWarnings()
{
    QFETCH(int, number);
    const QString sheet = skinStyleSheet(number);
    QVERIFY(!sheet.isEmpty());
    // An '@' left in the sheet is a palette reference that skinStyleSheet did not replace.
    QVERIFY2(!sheet.contains(u'@'), "a palette name the skin does not define");
    // The lazy match stops each url( at its first closing parenthesis; every captured path must
    // exist.
    static const QRegularExpression url(QStringLiteral(R"(url\((.*?)\))"));
    auto urls = url.globalMatch(sheet);
    while (urls.hasNext()) {
        const QString path = urls.next().captured(1);
        QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    applySkin(number);
    auto window = makeWindow();
    window->show();
    // Waiting for the window to be exposed makes styling and painting happen now, so their
    // warnings land in g_warnings before the final check.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(!window->grab().isNull());
    // The message box is a separate top-level dialog, so it is styled and painted apart from the
    // window.
    QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("m"),
                    QMessageBox::Ok);
    QVERIFY(!box.grab().isNull());

    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
}

void SkinTest::everySkin_textIsReadable()
{
    QFETCH(int, number);
    const auto skin = readSkinSource(resourceText(skinTable()[std::size_t(number) - 1].resource));
    const auto value = [&](const char *name) {
        return skin.variables.value(QLatin1StringView(name));
    };
    // Each pair names a text variable and the background it sits on. A gradient background
    // contributes every one of its stops, and each stop must reach 4.5:1 against the text colour.
    const struct
    {
        const char *text;
        const char *background;
    } pairs[] = {{"text", "window"},
                 {"text", "base"},
                 {"text", "status"},
                 {"button-text", "button"},
                 {"button-text", "button-hover"},
                 {"button-text", "button-pressed"},
                 {"accent-text", "accent"}};
    for (const auto &pair : pairs) {
        const auto text = coloursIn(value(pair.text));
        const auto backgrounds = coloursIn(value(pair.background));
        // Text must be exactly one plain colour; a gradient or a missing value fails here.
        QCOMPARE(text.size(), 1);
        QVERIFY2(!backgrounds.isEmpty(), pair.background);
        for (const QColor &background : backgrounds) {
            const double ratio = contrast(text.front(), background);
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2 (%3): %4:1")
                                    .arg(QLatin1StringView(pair.text),
                                         QLatin1StringView(pair.background), background.name())
                                    .arg(ratio, 0, 'f', 2)));
        }
    }
}

// An edit field must be findable without the focus on it: its border reaches 3:1 against the
// window it sits on.
void SkinTest::everySkin_inputBordersStandOutFromTheWindow()
{
    QFETCH(int, number);
    const SkinSource skin = sourceOf(number);
    const QColor border = colourOf(skin, "border");
    const QColor window = colourOf(skin, "window");
    QVERIFY(border.isValid() && window.isValid());
    QVERIFY2(contrast(border, window) >= 3.0,
             qPrintable(QStringLiteral("%1 on %2: %3:1")
                            .arg(border.name(), window.name())
                            .arg(contrast(border, window), 0, 'f', 2)));
}

// What the eye takes in first is the window and the button faces (for a gradient, where it
// ends). Skins that differ only in an accent, which shows on focus alone, look the same.
void SkinTest::everyPairOfSkins_looksApartAtAGlance()
{
    // Threshold in Lab units. The window and button-face distances combine as a hypotenuse:
    // differences of 6 and 8 give exactly 10 and pass, while 6 and 7 give about 9.2 and are
    // reported.
    constexpr double apart = 10.0;
    const auto face = [](const SkinSource &skin) {
        const auto stops = coloursIn(skin.variables.value(QStringLiteral("button")));
        return stops.isEmpty() ? QColor() : stops.back();
    };
    QStringList alike;
    for (int a = 1; a <= skinCount; ++a) {
        const SkinSource first = sourceOf(a);
        // b starts after a, so each unordered pair is compared once; both sources are read again
        // for every pair.
        for (int b = a + 1; b <= skinCount; ++b) {
            const SkinSource second = sourceOf(b);
            const double distance =
                std::hypot(colourDistance(colourOf(first, "window"), colourOf(second, "window")),
                           colourDistance(face(first), face(second)));
            if (distance < apart)
                alike << QStringLiteral("%1 and %2 (%3)").arg(a).arg(b).arg(distance, 0, 'f', 1);
        }
    }
    QVERIFY2(alike.isEmpty(), qPrintable(alike.join(QStringLiteral(", "))));
}

void SkinTest::applySkin_numbers_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("skinned");

    // 0 means no skin. Every number outside 1 to 33, including the INT_MIN and INT_MAX extremes,
    // must leave no sheet.
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("14 (the program's)") << 14 << true;
    QTest::newRow("33") << 33 << true;
    QTest::newRow("34") << 34 << false;
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("INT_MIN") << INT_MIN << false;
    QTest::newRow("INT_MAX") << INT_MAX << false;
}

void SkinTest::applySkin_numbers()
{
    QFETCH(int, number);
    QFETCH(bool, skinned);

    // Applying skin 14 first means a number with no skin has to clear an existing sheet, not
    // merely set nothing.
    applySkin(14);
    applySkin(number);

    QCOMPARE(qApp->styleSheet().isEmpty(), !skinned);
    // The installed sheet must equal skinStyleSheet's text for the same number.
    QCOMPARE(qApp->styleSheet(), skinStyleSheet(number));
    QCOMPARE(skinStyleSheet(number).isEmpty(), !skinned);
}

void SkinTest::applySkin_paintsWindowsCreatedBeforeAndAfter()
{
    // The expected palette is computed without applying anything, so it does not depend on
    // applySkin.
    const QPalette classic = skinPalette(14);
    // This window exists before the skin is applied, so it must be restyled by the change; the
    // second window picks the skin up when it is created.
    const auto before = makeWindow();
    before->show();

    applySkin(14);
    const auto after = makeWindow();
    after->show();

    for (QMainWindow *window : {before.get(), after.get()}) {
        auto *edit = window->findChild<QLineEdit *>();
        // ensurePolished applies the style sheet to the edit now, so its palette already shows the
        // skin when it is read.
        edit->ensurePolished();
        QCOMPARE(window->palette().color(QPalette::Window), classic.color(QPalette::Window));
        QCOMPARE(edit->palette().color(QPalette::Base), classic.color(QPalette::Base));
        QCOMPARE(window->statusBar()->palette().color(QPalette::WindowText),
                 classic.color(QPalette::WindowText));
    }
}

void SkinTest::applySkin_withoutSkin_restoresThePlainLook()
{
    const auto window = makeWindow();
    window->show();
    auto *edit = window->findChild<QLineEdit *>();
    // The image and colour are taken before any skin is applied, as the reference that skin 0 must
    // restore exactly.
    const QImage plain = window->grab().toImage();
    const QColor plainWindow = window->palette().color(QPalette::Window);

    applySkin(4);
    QVERIFY(window->grab().toImage() != plain);
    QCOMPARE(window->palette().color(QPalette::Window), skinPalette(4).color(QPalette::Window));

    // Skin 0 must restore both the window palette and every pixel, so skin 4 may leave nothing
    // behind.
    applySkin(0);
    edit->ensurePolished();
    QCOMPARE(window->palette().color(QPalette::Window), plainWindow);
    QCOMPARE(window->grab().toImage(), plain);
}

// The update window's log is green on black whatever the skin, and transparent labels show
// whatever lies beneath them.
void SkinTest::applySkin_keepsColoursAWidgetSetsItself()
{
    QWidget window;
    QPalette magenta = window.palette();
    magenta.setColor(QPalette::Window, Qt::magenta);
    // The window sets its own magenta Window colour; a skin must not replace a palette that a
    // widget sets itself.
    window.setPalette(magenta);
    window.resize(300, 200);
    auto *log = new QPlainTextEdit(&window);
    QPalette green = log->palette();
    green.setColor(QPalette::Base, Qt::black);
    green.setColor(QPalette::Text, QColor(0, 255, 0));
    log->setPalette(green);
    auto *label = new QLabel(QStringLiteral("report"), &window);
    label->setGeometry(0, 150, 300, 40);
    window.show();

    for (int number = 1; number <= skinCount; ++number) {
        applySkin(number);
        QCOMPARE(log->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(log->palette().color(QPalette::Text), QColor(0, 255, 0));
        const QImage shown = window.grab().toImage();
        // topRight() - QPoint(2, -2) is two pixels left of and two below the label's top-right
        // corner, which is inside the label. Magenta there means the label paints no background of
        // its own and the window keeps its colour.
        QCOMPARE(shown.pixelColor(label->geometry().topRight() - QPoint(2, -2)),
                 QColor(Qt::magenta));
    }
}

QTEST_MAIN(SkinTest)
#include "skin_test.moc"
