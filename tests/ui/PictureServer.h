/*
 * Answers HTTP requests on the loopback address, choosing each answer from the requested name
 * alone. start() installs the one route and stores the port that url() builds addresses from, so
 * it has to succeed before url() is used. The colour setters fill tables that the handler reads at
 * each request, so a new colour shows from the next request on.
 */
#pragma once
// A local picture host for the kit's image tests: PNG and SVG pictures by name, a failing
// address and a non-picture answer; counts the requests per name. Header-only: several test
// executables include it.
#include <QBuffer>
#include <QHash>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QImage>
#include <QUrl>

class PictureServer {
public:
    // A square PNG of one colour.
    static QByteArray png(const QColor &c, int size = 16)
    {
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(c);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return bytes;
    }

    // A round SVG badge of one colour with a white inner mark.
    static QByteArray svg(const QString &fill)
    {
        return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" viewBox=\"0 0 48 48\">"
                              "<circle cx=\"24\" cy=\"24\" r=\"22\" fill=\"%1\"/>"
                              "<rect x=\"15\" y=\"17\" width=\"18\" height=\"14\" rx=\"3\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"3\"/>"
                              "</svg>")
            .arg(fill)
            .toUtf8();
    }

    bool start()
    {
        m_server.route(QStringLiteral("/<arg>"), [this](const QString &name, const QHttpServerRequest &,
                                                        QHttpServerResponder &&r) {
            // Counted before the answer is chosen, so failed and non-picture requests count too.
            ++m_hits[name];
            // The prefixes are tested before the suffix, so a name like "broken.svg" fails instead
            // of giving a picture.
            if (name.startsWith(QLatin1String("broken"))) {
                r.write(QByteArray("gone"), "text/plain", QHttpServerResponder::StatusCode::InternalServerError);
            } else if (name.startsWith(QLatin1String("text"))) {
                r.write(QByteArray("<html>not a picture</html>"), "text/html", QHttpServerResponder::StatusCode::Ok);
            } else if (name.endsWith(QLatin1String(".svg"))) {
                r.write(svg(m_svgColors.value(name, QStringLiteral("#3792FA"))), "image/svg+xml",
                        QHttpServerResponder::StatusCode::Ok);
            } else {
                r.write(png(m_pngColors.value(name, QColor(0xEB, 0x59, 0x5E))), "image/png",
                        QHttpServerResponder::StatusCode::Ok);
            }
        });
        // Port 0 lets the system pick a free port, so test programs running side by side do not
        // collide. A result of 0 means that listening failed.
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
        return m_port != 0;
    }

    QUrl url(const QString &name) const { return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name)); }
    // value() gives 0 for a name that was never requested and adds no entry.
    int hits(const QString &name) const { return m_hits.value(name); }
    void setSvgColor(const QString &name, const QString &fill) { m_svgColors.insert(name, fill); }
    void setPngColor(const QString &name, const QColor &c) { m_pngColors.insert(name, c); }

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    QHash<QString, int> m_hits;
    QHash<QString, QString> m_svgColors;
    QHash<QString, QColor> m_pngColors;
};
