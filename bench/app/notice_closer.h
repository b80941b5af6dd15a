#pragma once

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <optional>

// Lets every notice box show and paint as it would for the user, notes when it did, and closes
// it then, as a user pressing OK at once would.
class NoticeCloser : public QObject
{
public:
    using Clock = std::chrono::steady_clock;

    NoticeCloser() { qApp->installEventFilter(this); }
    ~NoticeCloser() override { qApp->removeEventFilter(this); }

    std::optional<Clock::time_point> shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Paint && !shown) {
            shown = Clock::now();
            QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
        }
        return false;
    }
};
