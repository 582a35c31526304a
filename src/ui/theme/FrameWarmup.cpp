#include "ui/theme/FontWarmup.h"

#include "ui/theme/Theme.h"

#include <QImage>
#include <QPainter>

namespace font_warmup {

void run()
{
    // Bill rows, the month header and the home cards: 10 to 16 px regular, 14 to 16 px bold.
    struct Face {
        int size;
        int weight;
    };
    static constexpr Face kFaces[] = {{10, 0}, {12, 0}, {14, 0}, {15, 0}, {16, 0}, {14, 600}, {15, 600}, {16, 700}};
    const QString sample = QStringLiteral("今日支出收入预算 0123456789.,-+¥");
    // Glyphs are clipped away, so only the engines are built, not the glyph images.
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    for (const Face &face : kFaces) {
        p.setFont(pixelFont(face.size, face.weight));
        p.drawText(QPoint(0, -100), sample);
    }
}

Background::Background()
    : m_thread([] { run(); })
{
}

Background::~Background()
{
    m_thread.join();
}

} // namespace font_warmup
