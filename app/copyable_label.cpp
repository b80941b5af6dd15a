#include "app/copyable_label.h"

#include "app/widget_text.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

namespace ftq {

namespace {

// The whole text behind a label that shows a part of it, as code page 936 bytes: converted only
// when the user copies it.
constexpr char wholeTextProperty[] = "ftqWholeText";

} // namespace

void makeCopyable(QLabel &label, const QString &copyAllEntry)
{
    // Automatic rich text would render markup in a reply and copy less than it shows.
    label.setTextFormat(Qt::PlainText);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A selectable label takes the focus only by a click; keyboard users reach it by Tab.
    label.setFocusPolicy(Qt::StrongFocus);

    auto *copyAll = new QAction(copyAllEntry, &label);
    QObject::connect(copyAll, &QAction::triggered, &label, [&label] {
        const QVariant whole = label.property(wholeTextProperty);
        const QByteArray bytes = whole.toByteArray();
        QGuiApplication::clipboard()->setText(
            whole.isValid() ? toShownText(std::string_view(bytes.constData(),
                                                           static_cast<std::size_t>(bytes.size())))
                            : label.text());
    });
    label.addAction(copyAll);
    label.setContextMenuPolicy(Qt::ActionsContextMenu);
}

void keepWholeText(QLabel &label, std::string_view gbkText)
{
    label.setProperty(wholeTextProperty,
                      QByteArray(gbkText.data(), static_cast<qsizetype>(gbkText.size())));
}

} // namespace ftq
