#include "ui/theme/FrameWarmup.h"

#include "ui/theme/Theme.h"
#include "utils/WorkerPool.h"

#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

namespace frame_warmup {

void run()
{
    // Bill rows, the month header and the home cards: 10 to 16 px regular, 14 to 16 px bold, and
    // the header's 22 px bold balance. Digits after Chinese take its script, so the Latin sample
    // and the metrics open the engines of digits and Latin text standing alone.
    struct Face {
        int size;
        int weight;
    };
    static constexpr Face kFaces[] = {{10, 0},   {12, 0},   {13, 0},   {14, 0},   {15, 0},  {16, 0},
                                      {14, 600}, {15, 600}, {15, 700}, {16, 700}, {22, 700}};
    const QString sample = QStringLiteral("今日支出收入预算结余 0123456789.,-+¥");
    const QString latin = QStringLiteral("0123456789.,-+May");
    {
        // Glyphs are clipped away, so only the engines are built, not the glyph images.
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        for (const Face &face : kFaces) {
            p.setFont(pixelFont(face.size, face.weight));
            p.drawText(QPoint(0, -100), sample);
            p.drawText(QPoint(0, -100), latin);
            (void)QFontMetrics(p.font()).height();
        }
    }
    // A gradient over a header-sized rounded card.
    QImage card(360, 160, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::transparent);
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(card.rect()), 12, 12);
    QLinearGradient g(QPointF(0, 0), QPointF(card.width(), card.height()));
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, Qt::black);
    p.fillPath(path, g);
}

Background::Background()
    : m_thread([] {
          // Large fills are split over the threads of the global pool, one per 64 lines, and
          // the pool starts a thread when none is idle: all of them are started here, so the
          // home's first frame starts none.
          async::onEveryThread(QThreadPool::globalInstance(), [] {});
          run();
      })
{
}

Background::~Background()
{
    m_thread.join();
}

} // namespace frame_warmup
