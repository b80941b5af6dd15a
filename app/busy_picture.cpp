#include "app/busy_picture.h"

#include <QEvent>
#include <QPainter>

namespace ftq {
namespace {

constexpr int tickMs = 150;

QColor mix(const QColor &a, const QColor &b, qreal share)
{
    return QColor::fromRgbF(a.redF() * (1 - share) + b.redF() * share,
                            a.greenF() * (1 - share) + b.greenF() * share,
                            a.blueF() * (1 - share) + b.blueF() * share);
}

// Blocks marching to the right: each frame shifts the pattern by a quarter of its period. The
// blocks are in the skin's accent on a tint of it, so the strip belongs to every skin.
QImage drawFrame(int index, const QPalette &palette)
{
    constexpr int block = 12;
    constexpr int period = 4 * block;
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor base = palette.color(QPalette::Base);
    QImage image(BusyPicture::frameSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(mix(base, accent, 0.15));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    const int shift = index * block;
    for (int x = shift - period; x < image.width(); x += period) {
        painter.setBrush(accent);
        painter.drawRect(x, 1, 2 * block, image.height() - 2);
        painter.setBrush(mix(base, accent, 0.55));
        painter.drawRect(x + 2 * block, 1, block, image.height() - 2);
    }
    painter.setPen(mix(base, accent, 0.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

} // namespace

BusyPicture::BusyPicture(QWidget *parent) : QWidget(parent)
{
    drawFrames();
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &BusyPicture::advance);
}

void BusyPicture::drawFrames()
{
    for (int i = 0; i < frameCount; ++i)
        m_frames.at(static_cast<std::size_t>(i)) = drawFrame(i, palette());
}

// A new skin arrives as a new palette.
void BusyPicture::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        drawFrames();
        update();
    }
}

void BusyPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), frame(m_frame));
}

void BusyPicture::showEvent(QShowEvent *)
{
    m_timer.start();
}

void BusyPicture::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

void BusyPicture::advance()
{
    m_frame = (m_frame + 1) % frameCount;
    update();
}

} // namespace ftq
