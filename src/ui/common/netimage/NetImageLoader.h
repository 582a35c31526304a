#pragma once
#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QUrl>

class QNetworkAccessManager;
class QPainter;
class QNetworkReply;
class QWidget;

// Pictures from the network (bill thumbnails, option and tile icons), kept in memory and in a
// folder of the cache location so that a picture is fetched once per address.
//
// - Only http and https addresses are fetched; anything else fails at once.
// - At most one download per address runs at a time; asking again while it runs only waits.
// - A failed address stays failed: asking again (request with a retry) fetches it once more,
//   while painters that look it up on every frame never start a new download by themselves
//   before kPaintRetryAfterMs has passed. So a broken picture never loops.
class NetImageLoader : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Loading, Ready, Failed };
    enum class Fit { Cover, Contain };

    static NetImageLoader *instance();

    static bool isAllowedUrl(const QUrl &url);

    // Starts loading when the address is neither in memory nor under way. retryFailed: a failed
    // address is fetched again (a new view asking for it); otherwise it is fetched again only
    // after kPaintRetryAfterMs. Returns the state after the call.
    State request(const QUrl &url, bool retryFailed = true);
    State state(const QUrl &url) const;
    // The bytes of a loaded picture (empty when not loaded).
    QByteArray data(const QUrl &url) const;
    bool isSvg(const QUrl &url) const;
    // Why a failed address failed when the server answered with an HTTP error, e.g.
    // "HTTP 404 Not Found"; empty for any other failure and for an address that has not failed.
    QString httpErrorText(const QUrl &url) const;

    // A loaded picture drawn into a size (physical pixels), ready to paint; null when the
    // picture is not loaded (a load starts, without retrying a recent failure) or cannot be
    // decoded. The result is kept, so painting the same row again costs nothing.
    QPixmap pixmap(const QUrl &url, const QSize &pixelSize, Fit fit);

    // Puts bytes under an address, in memory and on disk, as if they had been downloaded (a
    // picture the user has just uploaded). False when the bytes are not a picture.
    bool cacheBytes(const QUrl &url, const QByteArray &bytes);
    // Downloads larger than this are cut off and count as failed.
    static constexpr qint64 kMaxDownloadBytes = 20 * 1024 * 1024;

    // Asks for widget->update() once the address finishes loading (painters of list rows).
    void repaintWhenReady(const QUrl &url, QWidget *widget);

    // Tests: forget what is held in memory (the disk copy stays) / point the disk cache elsewhere.
    void clearMemory();
    void setCacheDirForTest(const QString &dir);
    QString cacheDir() const;
    QString cacheFileOf(const QUrl &url) const;
    // The rule's clock is monotonic::nowMs (tests move it).
    static constexpr qint64 kPaintRetryAfterMs = 30000;

signals:
    // A load ended: ok true with the bytes in memory, false with nothing.
    void finished(const QUrl &url, bool ok);

private:
    NetImageLoader();
    void startDownload(const QUrl &url);
    bool loadFromDisk(const QUrl &url);
    void storeOnDisk(const QUrl &url, const QByteArray &bytes);
    void finish(const QUrl &url, bool ok, const QString &httpError = {});
    void onReplyFinished(QNetworkReply *reply, const QUrl &url);

    QNetworkAccessManager *m_nam = nullptr;
    QCache<QString, QByteArray> m_bytes;
    QCache<QString, QPixmap> m_drawn;
    QHash<QString, QNetworkReply *> m_running;
    QHash<QString, qint64> m_failedAt; // monotonic ms of the last failure
    QHash<QString, QString> m_httpError; // of failed addresses that the server refused
    QHash<QString, QList<QPointer<QWidget>>> m_waiters;
    QString m_cacheDir;
};

namespace netimage {
// The neutral placeholder of a picture that is loading or failed: a soft rounded square.
void paintPlaceholder(QPainter &p, const QRectF &r, qreal radius, bool failed);
} // namespace netimage
