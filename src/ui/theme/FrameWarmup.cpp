#include "ui/theme/FrameWarmup.h"

#include "ui/theme/Theme.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace frame_warmup {

void run()
{
    // Bill rows, the month header and the home cards: 10 to 16 px regular, 14 to 16 px bold, and
    // the header's 22 px bold balance.
    struct Face {
        int size;
        int weight;
    };
    static constexpr Face kFaces[] = {{10, 0},   {12, 0},   {13, 0},   {14, 0},   {15, 0},
                                      {16, 0},   {14, 600}, {15, 600}, {16, 700}, {22, 700}};
    const QString sample = QStringLiteral("今日支出收入预算结余 0123456789.,-+¥");
    {
        // Glyphs are clipped away, so only the engines are built, not the glyph images.
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        for (const Face &face : kFaces) {
            p.setFont(pixelFont(face.size, face.weight));
            p.drawText(QPoint(0, -100), sample);
        }
    }
    // A gradient over a header-sized rounded card: large fills are split over the painting
    // threads, which are started on first use.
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
    : m_thread([] { run(); })
{
}

Background::~Background()
{
    m_thread.join();
}

} // namespace frame_warmup
