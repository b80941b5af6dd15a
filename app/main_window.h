#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QMenu;

namespace Ui {
class MainWindow;
}

// The main window: key entry, the four buttons and the history button, the remembered-key box,
// the busy animation, the report area with the notes under it, and the status line; its
// context menu chooses the skin. Its controls carry their designer names as object names (按钮1,
// 编辑框1, 选择框1, 透明标签1 ...).
namespace ftq {

class MainWindow : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("accessibleRole", "frame")
    // A look-up is running: the busy picture and text show.
    Q_PROPERTY(bool busy READ isBusy)

public:
    // `keyDirectory` holds the remembered-key files.
    explicit MainWindow(QString keyDirectory, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The controls, by their designer names, for the flows that drive this window.
    Ui::MainWindow &form() { return *m_ui; }

    // The start sequence, run once while the window still hides: the chosen skin, remembered
    // key, then the update window, modally. Only the update check shows this window.
    void onMainWindowCreated();

    void saveKeyChoice();
    void restoreKeyChoice();

    // Shows or hides the busy picture (图片框1) and text (透明标签3), and tells assistive tools.
    void setBusy(bool busy);
    bool isBusy() const;

Q_SIGNALS:
    // The history button (按钮5) or Ctrl+H anywhere in the window.
    void historyRequested();

private:
    void onRememberKeyClicked();
    void onHelpClicked();
    void onShopClicked();
    void onMainWindowDestroying();

    // The window's menu: the skins.
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    std::unique_ptr<Ui::MainWindow> m_ui;
    QString m_keyDirectory;
    QMenu *m_menu;
};

// The windows' identities in programWindows().
inline const QString mainWindowId = QStringLiteral("MainWindow");
inline const QString updateWindowId = QStringLiteral("UpdateWindow");

} // namespace ftq
