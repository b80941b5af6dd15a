#pragma once

#include "flows/service_endpoint.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

namespace Ui {
class BindWindow;
}

// Where the user binds a key to the serial number or IMEI of a device. Its controls carry their
// designer names as object names (编辑框1 the key, 编辑框2 the serial number, 按钮1 ... 按钮3).
namespace ftq {

class MainWindow;

class BindWindow : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("accessibleRole", "dialog")

public:
    explicit BindWindow(ServiceEndpoint endpoint = bindingEndpoint(), QWidget *parent = nullptr);
    ~BindWindow() override;

    Ui::BindWindow &form() { return *m_ui; }

    void onBindKeyClicked();
    // Posts the binding and tells the user how it went; on success the main window comes
    // forward and this window closes.
    void bindKey(const std::string &key, const std::string &serial);
    void onBackToQueryClicked();
    void onBindShopClicked();

private:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

    std::unique_ptr<Ui::BindWindow> m_ui;
    ServiceEndpoint m_endpoint;
};

// The binding window's identity in programWindows().
inline const QString bindWindowId = QStringLiteral("BindWindow");

// Tells programWindows() how to make the binding window; once, before the first load.
void defineBindWindow(ServiceEndpoint endpoint = bindingEndpoint());

// The open binding window brought forward, or a new one shown without a parent.
QWidget *loadBindWindow();

// The main window's bind button.
void onBindClicked(MainWindow &mainWindow);

} // namespace ftq
