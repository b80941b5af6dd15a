#include "flows/bind_window.h"

#include "app/accessibility.h"
#include "app/build_constants.h"
#include "app/form_window.h"
#include "app/main_window.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "app/widget_text.h"
#include "app/window_in_use.h"
#include "app/window_loader.h"
#include "flows/binding.h"
#include "text/conversions.h"
#include "text/text_end.h"
#include "ui_bind_window.h"

#include <QKeyEvent>

namespace ftq {
namespace {

// The designer's outer size; its client area, 384 x 390, holds the controls.
constexpr QSize outerSize{390, 418};

constexpr char noticeTitle[] = "\xD3\xD1\xC7\xE9\xCC\xE1\xD0\xD1"; // 友情提醒
// 请填写完整！谢谢
constexpr char fillInBoth[] = "\xC7\xEB\xCC\xEE\xD0\xB4\xCD\xEA\xD5\xFB\xA3\xA1\xD0\xBB\xD0\xBB";
// 是否要绑定序列号为：
constexpr char confirmSerial[] =
    "\xCA\xC7\xB7\xF1\xD2\xAA\xB0\xF3\xB6\xA8\xD0\xF2\xC1\xD0\xBA\xC5\xCE\xAA\xA3\xBA";
// 绑定成功！请进行查询！
constexpr char boundNotice[] =
    "\xB0\xF3\xB6\xA8\xB3\xC9\xB9\xA6\xA3\xA1\xC7\xEB\xBD\xF8\xD0\xD0\xB2\xE9\xD1\xAF\xA3\xA1";
// 当前Key已经被绑定使用，请联系客服QQ：
constexpr char alreadyBoundNotice[] = "\xB5\xB1\xC7\xB0Key\xD2\xD1\xBE\xAD\xB1\xBB\xB0\xF3\xB6"
                                      "\xA8\xCA\xB9\xD3\xC3\xA3\xAC\xC7\xEB\xC1\xAA\xCF\xB5\xBF"
                                      "\xCD\xB7\xFEQQ\xA3\xBA";

constexpr int yesCode = 6;

void bringMainWindowForward()
{
    if (QWidget *mainWindow = programWindows().find(mainWindowId))
        bringForward(mainWindow);
}

} // namespace

BindWindow::BindWindow(ServiceEndpoint endpoint, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::BindWindow>()), m_endpoint(std::move(endpoint))
{
    installAccessibility();
    m_ui->setupUi(this);
    setFixedSize(size());
    for (QLabel *label : {m_ui->透明标签1, m_ui->透明标签2, m_ui->透明标签3})
        makeTransparent(label);

    // The instructions tell what goes into both fields; a screen reader says them with each. Its
    // line breaks only wrap the text on screen.
    const QString instructions = m_ui->透明标签3->text().remove(u'\r').remove(u'\n');
    for (QLineEdit *field : {m_ui->编辑框1, m_ui->编辑框2}) {
        field->setAccessibleDescription(instructions);
        // Enter in a field binds, as in any form.
        connect(field, &QLineEdit::returnPressed, m_ui->按钮1, &QPushButton::click);
    }

    connect(m_ui->按钮1, &QPushButton::clicked, this, &BindWindow::onBindKeyClicked);
    connect(m_ui->按钮2, &QPushButton::clicked, this, &BindWindow::onBackToQueryClicked);
    connect(m_ui->按钮3, &QPushButton::clicked, this, &BindWindow::onBindShopClicked);
}

BindWindow::~BindWindow() = default;

void BindWindow::onBindKeyClicked()
{
    // Each box runs events; a close meanwhile takes effect once the binding has returned.
    const WindowInUse inUse(*this);
    const std::string key = fromUiText(m_ui->编辑框1->text());
    const std::string serial = key.empty() ? std::string() : fromUiText(m_ui->编辑框2->text());
    if (key.empty() || serial.empty()) {
        NoticeBox(fillInBoth);
        return;
    }
    const int answer =
        messageBox({confirmSerial + serial, noticeStyle::yesNo, noticeTitle, nullptr});
    if (answer != yesCode || inUse.closed())
        return;
    bindKey(fromUiText(m_ui->编辑框1->text()), fromUiText(m_ui->编辑框2->text()));
}

void BindWindow::bindKey(const std::string &key, const std::string &serial)
{
    const WindowInUse inUse(*this);
    const std::string reply = postForm(m_endpoint, bindingBody(serial, key));
    // Closed meanwhile: the user has left the binding, so nothing more is said.
    if (inUse.closed())
        return;
    const std::string decoded(upToZero(percentDecode(reply)));
    switch (bindingOutcome(decoded)) {
    case BindingOutcome::bound:
        NoticeBox(boundNotice);
        bringMainWindowForward();
        if (!inUse.closed())
            close();
        break;
    case BindingOutcome::alreadyBound:
        NoticeBox(std::string(alreadyBoundNotice) + supportContact);
        break;
    case BindingOutcome::other:
        NoticeBox(decoded);
        break;
    }
}

void BindWindow::onBackToQueryClicked()
{
    bringMainWindowForward();
    close();
}

void BindWindow::onBindShopClicked()
{
    openAddress(keyShopAddress);
}

void BindWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel))
        close();
    else
        QWidget::keyPressEvent(event);
}

void BindWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitOuterSize(*this, outerSize);
}

void defineBindWindow(ServiceEndpoint endpoint)
{
    programWindows().define(bindWindowId, [endpoint] { return new BindWindow(endpoint); }, {});
}

QWidget *loadBindWindow()
{
    return programWindows().load(bindWindowId, LoadMode::NoParent);
}

void onBindClicked(MainWindow &mainWindow)
{
    // Off first: BindWindow then comes up in front of the main window.
    setAlwaysOnTop(mainWindow, false);
    loadBindWindow();
}

} // namespace ftq
