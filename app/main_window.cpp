#include "app/main_window.h"

#include "app/accessibility.h"
#include "app/build_constants.h"
#include "app/copyable_label.h"
#include "app/form_window.h"
#include "app/key_choice.h"
#include "app/main_window_texts.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "app/skin_menu.h"
#include "app/widget_text.h"
#include "app/window_in_use.h"
#include "app/window_loader.h"
#include "skin/skin.h"
#include "skin/skin_choice.h"
#include "ui_main_window.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>
#include <QSignalBlocker>

#include <string>

namespace ftq {
namespace {

// The designer's outer size; its client area, 447 x 392, holds the controls.
constexpr QSize outerSize{453, 420};
constexpr QSize designedClientSize{447, 392};

QString statusLine()
{
    using namespace mainWindowText;
    return toUiText(std::string(userGroupLead) + userGroup + theftGroupLead + theftGroup +
                    contactLead + supportContact);
}

} // namespace

MainWindow::MainWindow(QString keyDirectory, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::MainWindow>()),
      m_keyDirectory(std::move(keyDirectory))
{
    installAccessibility();
    m_ui->setupUi(this);
    setWindowTitle(windowTitle() + toUiText(supportContact));
    move(50, 50);
    setFixedSize(designedClientSize);

    for (QLabel *label :
         std::initializer_list<QLabel *>{m_ui->透明标签1, m_ui->透明标签2, m_ui->透明标签3})
        makeTransparent(label);
    auto *statusText = new QLabel(statusLine(), m_ui->状态条1);
    m_ui->状态条1->addWidget(statusText, 1);
    // Reports are paid for; users copy them into messages and notes.
    makeCopyable(*m_ui->透明标签1, toUiText(mainWindowText::copyReport));

    // The skins, from the window's menu; the report area's menu has them too, since the report
    // covers most of the window.
    m_menu = new QMenu(this);
    QMenu *skins = makeSkinMenu(m_menu, skinChoiceFolder());
    m_menu->addMenu(skins);
    auto *separator = new QAction(m_ui->透明标签1);
    separator->setSeparator(true);
    m_ui->透明标签1->addActions({separator, skins->menuAction()});

    // Users expect Enter in the key field to start the query.
    connect(m_ui->编辑框1, &QLineEdit::returnPressed, m_ui->按钮1, &QPushButton::click);
    // Every change is saved, whether by a click, the keyboard or an assistive tool's toggle.
    connect(m_ui->选择框1, &QCheckBox::toggled, this, &MainWindow::onRememberKeyClicked);
    connect(m_ui->按钮4, &QPushButton::clicked, this, &MainWindow::onHelpClicked);
    connect(m_ui->按钮3, &QPushButton::clicked, this, &MainWindow::onShopClicked);
    connect(m_ui->按钮5, &QPushButton::clicked, this, &MainWindow::historyRequested);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this), &QShortcut::activated, this,
            &MainWindow::historyRequested);
}

MainWindow::~MainWindow()
{
    onMainWindowDestroying();
}

void MainWindow::onMainWindowCreated()
{
    applySkin(readSkinChoice());
    restoreKeyChoice();
    programWindows().load(updateWindowId, LoadMode::Modal);
}

void MainWindow::saveKeyChoice()
{
    writeKeyChoice(m_keyDirectory, {m_ui->选择框1->isChecked(), fromUiText(m_ui->编辑框1->text())});
}

void MainWindow::restoreKeyChoice()
{
    const KeyChoice choice = readKeyChoice(m_keyDirectory);
    // Ticking the box here is no change of the choice: saving would write the key before it is
    // in its field, or a key cut at a zero byte or re-encoded.
    const QSignalBlocker restoring(m_ui->选择框1);
    m_ui->选择框1->setChecked(choice.remember);
    if (choice.remember)
        m_ui->编辑框1->setText(toUiText(choice.key));
}

void MainWindow::setBusy(bool busy)
{
    const bool before = isBusy();
    m_ui->图片框1->setVisible(busy);
    m_ui->透明标签3->setVisible(busy);
    if (busy != before)
        announceBusy(*this);
}

bool MainWindow::isBusy() const
{
    return m_ui->图片框1->isVisibleTo(this);
}

void MainWindow::onRememberKeyClicked()
{
    saveKeyChoice();
}

void MainWindow::onHelpClicked()
{
    const WindowInUse inUse(*this);
    NoticeBox(mainWindowText::help);
}

void MainWindow::onShopClicked()
{
    openAddress(keyShopAddress);
}

void MainWindow::onMainWindowDestroying()
{
    saveKeyChoice();
    openAddress(homePageAddress);
}

void MainWindow::contextMenuEvent(QContextMenuEvent *event)
{
    m_menu->popup(event->globalPos());
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitOuterSize(*this, outerSize);
}

// The status line stays along the bottom edge, whatever the client size.
void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_ui->状态条1->setGeometry(0, height() - m_ui->状态条1->height(), width(),
                               m_ui->状态条1->height());
}

} // namespace ftq
