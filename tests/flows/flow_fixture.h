#pragma once

#include "tests/flows/gbk_text.h"
#include "tests/web/local_server.h"

#include "app/main_window.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "app/widget_text.h"
#include "app/window_loader.h"
#include "flows/bind_window.h"
#include "flows/reply_limits.h"
#include "flows/service_endpoint.h"
#include "ui_main_window.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// The look-up service on a free loopback port: each request body gets the reply set for it (or
// the default one), after an optional delay; the bodies are kept in the order they came.
class StandInService
{
public:
    struct Reply
    {
        std::string body;
        std::chrono::milliseconds delay{0};
    };

    StandInService()
        : m_server([this](httplib::Server &server) {
              for (const char *path : {"/AppleSearch.php", "/KeyBinding.php"})
                  server.Post(path,
                              [this](const httplib::Request &request, httplib::Response &response) {
                                  const Reply reply = take(request.body);
                                  std::this_thread::sleep_for(reply.delay);
                                  response.set_content(reply.body, "text/html");
                              });
          })
    {}

    void reply(const std::string &body, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies[body] = std::move(reply);
    }
    void replyToAll(Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_default = std::move(reply);
    }
    std::vector<std::string> bodies() const
    {
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }

    // The endpoint at `path` with the program's reply limit for it.
    ftq::ServiceEndpoint endpoint(const std::string &path,
                                  std::optional<int> timeoutSeconds = std::nullopt) const
    {
        const bool binding = path == "/KeyBinding.php";
        return {m_server.url(path), timeoutSeconds,
                binding ? ftq::replyLimits::binding : ftq::replyLimits::lookup};
    }

private:
    Reply take(const std::string &body)
    {
        std::lock_guard lock(m_mutex);
        m_bodies.push_back(body);
        const auto it = m_replies.find(body);
        return it == m_replies.end() ? m_default : it->second;
    }

    mutable std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
    Reply m_default;
    std::vector<std::string> m_bodies;
    LocalServer m_server; // last: stops before the rest goes
};

// An activation record as the look-up service writes it, and a pattern that reads its six values.
inline const QString sampleRecord = QStringLiteral(
    u"{\"SerialNumber\":\"F2LXK0ABHG7F\",\"FirstActivateTime\":\"2023-05-01 10:22:31\","
    u"\"LastRestoreTime\":\"2024-01-15 08:00:00\",\"Model\":\"iPhone 14 深空黑\","
    u"\"FaceTime\":\"+86 138 0013 8000\",\"Remain\":\"97\"}");
inline const std::string samplePattern =
    "\"serialnumber\":\"([^\"]*)\".*\"firstactivatetime\":\"([^\"]*)\".*"
    "\"lastrestoretime\":\"([^\"]*)\".*\"model\":\"([^\"]*)\".*"
    "\"facetime\":\"([^\"]*)\".*\"remain\":\"([^\"]*)\"";

// A reply as the query endpoint sends it: every character beyond ASCII as a \u escape.
inline std::string unicodeEscaped(const QString &text)
{
    std::string out;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            out += static_cast<char>(c.unicode());
        else
            out += QString::asprintf("\\u%04x", c.unicode()).toStdString();
    }
    return out;
}

// A reply as the binding endpoint sends it: UTF-8, percent-encoded.
inline std::string percentEncoded(const QString &text)
{
    return QUrl::toPercentEncoding(text).toStdString();
}

// What the user was told, and how the windows looked at that moment.
struct Notice
{
    ftq::NoticeRequest request;
    bool busyShown = false;
};

// The program's windows as start-up makes them, the binding window aimed at `service`, every
// box answered and every address kept instead of opened.
class FlowFixture
{
public:
    explicit FlowFixture(const StandInService &service)
    {
        ftq::programWindows().define(ftq::mainWindowId,
                                     [this] { return new ftq::MainWindow(m_keys.path()); }, {});
        ftq::defineBindWindow(service.endpoint("/KeyBinding.php"));
        ftq::setAddressOpener([this](const std::string &address) { opened.push_back(address); });
        ftq::setNoticeAnswerer([this](const ftq::NoticeRequest &request) {
            notices.push_back({request, busyShown()});
            return onNotice ? onNotice(request) : 1;
        });
    }
    ~FlowFixture()
    {
        ftq::programWindows().destroyAll();
        ftq::setNoticeAnswerer({});
        ftq::setAddressOpener({});
    }

    ftq::MainWindow &mainWindow()
    {
        auto *window = static_cast<ftq::MainWindow *>(
            ftq::programWindows().load(ftq::mainWindowId, ftq::LoadMode::FirstWindow));
        window->show();
        return *window;
    }
    static ftq::MainWindow *openMainWindow()
    {
        return static_cast<ftq::MainWindow *>(ftq::programWindows().find(ftq::mainWindowId));
    }
    static ftq::BindWindow *openBindWindow()
    {
        return static_cast<ftq::BindWindow *>(ftq::programWindows().find(ftq::bindWindowId));
    }

    std::vector<std::string> noticeTexts() const
    {
        std::vector<std::string> texts;
        for (const Notice &notice : notices)
            texts.push_back(notice.request.message);
        return texts;
    }

    std::vector<Notice> notices;
    std::vector<std::string> opened;
    // Answers each box (OK 1, Yes 6, No 7); OK when empty.
    std::function<int(const ftq::NoticeRequest &)> onNotice;

private:
    bool busyShown() const;

    QTemporaryDir m_keys;
};

// Shows `request` in a real box, whose own loop runs while `whileShown` closes a window; then the
// user answers it with OK.
inline int answerInRealBox(ftq::NoticeRequest request, const std::function<void()> &whileShown)
{
    using namespace std::chrono_literals;
    request.owner = nullptr;
    const std::unique_ptr<QMessageBox> box = ftq::makeNoticeBox(request);
    QTimer::singleShot(50ms, box.get(), [&whileShown, shown = box.get()] {
        whileShown();
        shown->accept();
    });
    box->exec();
    return 1;
}

inline bool FlowFixture::busyShown() const
{
    ftq::MainWindow *window = openMainWindow();
    return window && window->form().图片框1->isVisible() && window->form().透明标签3->isVisible();
}
