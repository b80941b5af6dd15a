#include "app/notice_box.h"

#include "app/accessibility.h"
#include "app/widget_text.h"
#include "app/window_census.h"
#include "text/shown_part.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QSpacerItem>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

namespace ftq {
namespace {

constexpr char defaultTitle[] = "\xD3\xD1\xC7\xE9\xCC\xE1\xD0\xD1";

std::mutex answererLock;
NoticeAnswerer answerer;

// In the order the style names them, which is the order the default-button bits count in.
std::vector<QMessageBox::StandardButton> buttonsOf(int style)
{
    using B = QMessageBox;
    switch (style & 0x0F) {
    case 1:
        return {B::Ok, B::Cancel};
    case 2:
        return {B::Abort, B::Retry, B::Ignore};
    case 3:
        return {B::Yes, B::No, B::Cancel};
    case 4:
        return {B::Yes, B::No};
    case 5:
        return {B::Retry, B::Cancel};
    default:
        return {B::Ok};
    }
}

QMessageBox::Icon iconOf(int style)
{
    switch (style & 0xF0) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Where Qt's Chinese translation is not installed, its buttons would speak English inside a
// Chinese program; these are the texts that translation uses.
void speakChinese(QMessageBox &box)
{
    static const struct
    {
        QMessageBox::StandardButton button;
        const char16_t *text;
    } texts[] = {{QMessageBox::Ok, u"确定"},     {QMessageBox::Cancel, u"取消"},
                 {QMessageBox::Abort, u"中止"},  {QMessageBox::Retry, u"重试"},
                 {QMessageBox::Ignore, u"忽略"}, {QMessageBox::Yes, u"是(&Y)"},
                 {QMessageBox::No, u"否(&N)"}};
    for (const auto &entry : texts) {
        QAbstractButton *button = box.button(entry.button);
        const auto english = [](QChar c) { return c.unicode() < 0x80; };
        if (button && std::all_of(button->text().cbegin(), button->text().cend(), english))
            button->setText(QString::fromUtf16(entry.text));
    }
}

// The icon's meaning, for those who cannot see it.
QString iconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information:
        return QString::fromUtf16(u"提示");
    case QMessageBox::Warning:
        return QString::fromUtf16(u"警告");
    case QMessageBox::Question:
        return QString::fromUtf16(u"询问");
    case QMessageBox::Critical:
        return QString::fromUtf16(u"错误");
    case QMessageBox::NoIcon:
        break;
    }
    return {};
}

// A box grows with its text, past the screen's height if the text asks for it. At most 20 lines
// and 1,200 bytes take some 35 rows of a box 500 pixels wide, which a small screen still holds.
// Texts of the service come here as they came.
constexpr ShownSize noticeShows{1200, 20, 600};

int showOnGuiThread(NoticeRequest request)
{
    request.message = shownPart(request.message, noticeShows);
    NoticeAnswerer answer;
    {
        std::scoped_lock lock(answererLock);
        answer = answerer;
    }
    if (answer)
        return answer(request);
    std::unique_ptr<QMessageBox> box = makeNoticeBox(request);
    const QPointer<QMessageBox> shown(box.get());
    box->exec();
    if (!shown) {
        // Its owner was destroyed meanwhile and took the box along: nothing was pressed.
        (void)box.release();
        return 0;
    }
    return buttonCode(box->standardButton(box->clickedButton()));
}

int noticeOnGuiThread(std::string_view message, std::optional<int> style,
                      std::optional<std::string_view> title, std::optional<QWidget *> owner)
{
    NoticeRequest request;
    request.owner = owner ? *owner : findProcessWindow(QCoreApplication::applicationPid());
    request.title = title ? std::string(*title) : std::string(defaultTitle);
    request.style = style.value_or(noticeStyle::information);
    request.message = std::string(message);
    return showOnGuiThread(request);
}

// Runs `show` on the GUI thread, the calling worker waiting for it; 0 without an application.
int onGuiThread(const std::function<int()> &show)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return 0;
    if (QThread::currentThread() == app->thread())
        return show();
    int result = 0;
    QMetaObject::invokeMethod(
        app, [&] { result = show(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

int NoticeBox(std::string_view message, std::optional<int> style,
              std::optional<std::string_view> title, std::optional<QWidget *> owner)
{
    return onGuiThread([&] { return noticeOnGuiThread(message, style, title, owner); }) - 1;
}

int messageBox(const NoticeRequest &request)
{
    return onGuiThread([&] { return showOnGuiThread(request); });
}

void setNoticeAnswerer(NoticeAnswerer newAnswerer)
{
    std::scoped_lock lock(answererLock);
    answerer = std::move(newAnswerer);
}

std::unique_ptr<QMessageBox> makeNoticeBox(const NoticeRequest &request)
{
    installAccessibility();
    const std::vector<QMessageBox::StandardButton> buttons = buttonsOf(request.style);
    QMessageBox::StandardButtons shown;
    for (const QMessageBox::StandardButton button : buttons)
        shown |= button;
    auto box = std::make_unique<QMessageBox>(iconOf(request.style), toShownText(request.title),
                                             toShownText(request.message), shown, request.owner);
    box->setTextFormat(Qt::PlainText);
    const std::size_t defaultButton = static_cast<std::size_t>(request.style >> 8 & 0x0F);
    box->setDefaultButton(buttons[defaultButton < buttons.size() ? defaultButton : 0]);
    // As exec() would make it, but already so for whoever looks before it runs.
    box->setWindowModality(Qt::ApplicationModal);
    speakChinese(*box);
    if (auto *icon = box->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")))
        icon->setAccessibleName(iconName(box->icon()));
    // The box sizes itself to its text alone; a short text would leave the title cut ("友…").
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(noticeTitleWidth(box->windowTitle()), 0), grid->rowCount(), 0,
                      1, grid->columnCount());
    return box;
}

int noticeTitleWidth(const QString &title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    const QFontMetrics metrics(font);
    // Title bars are about twice as high as their text, their icon and buttons about square.
    const int frameItem = 2 * metrics.height();
    return metrics.horizontalAdvance(title) + 4 * frameItem;
}

int buttonCode(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return 1;
    case QMessageBox::Cancel:
        return 2;
    case QMessageBox::Abort:
        return 3;
    case QMessageBox::Retry:
        return 4;
    case QMessageBox::Ignore:
        return 5;
    case QMessageBox::Yes:
        return 6;
    case QMessageBox::No:
        return 7;
    default:
        return 0;
    }
}

} // namespace ftq
