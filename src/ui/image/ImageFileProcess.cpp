#include "ui/image/ImageFileProcess.h"

#include "utils/SessionHooks.h"
#include "core/async/AwaitFuture.h"
#include "utils/DeviceUtils.h"
#include "utils/logger.h"
#include "utils/WorkerPool.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString formatOf(const QByteArray &bytes, int *frames)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    const QString fmt = QString::fromLatin1(reader.format()).toLower();
    if (frames)
        *frames = reader.imageCount();
    return fmt;
}

QByteArray encodeJpeg(const QImage &img, int quality)
{
    // JPEG has no transparency: lay the picture on white first.
    QImage flat(img.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, img);
    }
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(true);
    if (!writer.write(flat))
        return {};
    return out;
}

QImage decode(const QByteArray &bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    reader.setAutoTransform(true); // camera pictures carry their rotation in EXIF
    return reader.read();
}

// Reads at most one byte past the limit, so a file that grew after it was measured is caught
// without being read whole.
QByteArray readLimited(QFile &f)
{
    QByteArray bytes = f.read(ImageFileProcess::kMaxSourceBytes + 1);
    if (bytes.size() > ImageFileProcess::kMaxSourceBytes)
        throw ImageRefused::tooLarge();
    return bytes;
}

// What the worker hands back: the prepared file, or why there is none.
struct Prepared {
    bool readFailed = false;
    std::optional<QString> refused;
    std::optional<QString> path;
};

} // namespace

ImageRefused ImageRefused::notAPicture() { return ImageRefused("所选文件不是图片，未上传"); }
ImageRefused ImageRefused::tooLarge() { return ImageRefused("图片不能大于50MB，未上传"); }
ImageRefused ImageRefused::aLink() { return ImageRefused("所选文件是一个链接，请选择图片文件本身"); }

QByteArray ImageFileProcess::readPicked(const QString &path)
{
#ifdef Q_OS_UNIX
    // Opened without following a link and without waiting on a pipe; what was opened is what
    // is measured and read.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            throw ImageRefused::aLink();
        throw ImageReadError("picture cannot be read");
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ImageRefused::notAPicture();
    }
    if (st.st_size > kMaxSourceBytes) {
        ::close(fd);
        throw ImageRefused::tooLarge();
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw ImageReadError("picture cannot be read");
    }
    return readLimited(f);
#else
    const QFileInfo info(path);
    if (info.isSymLink())
        throw ImageRefused::aLink();
    if (info.exists() && !info.isFile())
        throw ImageRefused::notAPicture();
    if (info.size() > kMaxSourceBytes)
        throw ImageRefused::tooLarge();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ImageReadError("picture cannot be read");
    return readLimited(f);
#endif
}

std::optional<QByteArray> ImageFileProcess::compressForDesktop(const QByteArray &bytes)
{
    int frames = 0;
    const QString fmt = formatOf(bytes, &frames);
    if (fmt.isEmpty())
        return std::nullopt;
    const QImage img = decode(bytes);
    if (img.isNull())
        return std::nullopt;
    // WebP stays as it is, and an animation stays an animation: both decode, so they are pictures.
    if (fmt == QLatin1String("webp") || (fmt == QLatin1String("gif") && frames > 1))
        return bytes;
    const QByteArray jpeg = encodeJpeg(img, 80);
    if (jpeg.isEmpty())
        return bytes;
    return jpeg;
}

std::optional<QByteArray> ImageFileProcess::compressScaled(const QByteArray &bytes, int quality, int minWidth,
                                                          int minHeight)
{
    QImage img = decode(bytes);
    if (img.isNull())
        return std::nullopt;
    // Scale down no further than both minimums allow; never up.
    const double f = qMin(1.0, qMax(double(minWidth) / img.width(), double(minHeight) / img.height()));
    if (f < 1.0)
        img = img.scaled(qMax(1, qRound(img.width() * f)), qMax(1, qRound(img.height() * f)), Qt::KeepAspectRatio,
                         Qt::SmoothTransformation);
    const QByteArray out = encodeJpeg(img, quality);
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

QString ImageFileProcess::tempDir()
{
    // One folder per user (by a digest of the id), so nothing is shared between accounts.
    const QString uid = session_hooks::userIdOrEmpty();
    const QString sub = uid.isEmpty()
        ? QStringLiteral("anonymous")
        : QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/upload/") + sub;
}

std::optional<QString> ImageFileProcess::writeTempFile(const QByteArray &bytes, const QString &dir)
{
    if (!QDir().mkpath(dir))
        return std::nullopt;
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QTemporaryFile f(dir + QStringLiteral("/XXXXXXXX_kltmp.jpg"));
    f.setAutoRemove(false);
    if (!f.open())
        return std::nullopt;
    if (f.write(bytes) != bytes.size()) {
        f.remove();
        return std::nullopt;
    }
    f.close();
    return f.fileName();
}

QCoro::Task<std::optional<QString>> ImageFileProcess::preProcessFile(const FileItem &item)
{
    const QString path = item.path.value_or(QString());
    const bool desktop = DeviceUtils::isPCDevice();
    const QString dir = tempDir();
    QElapsedTimer timer;
    timer.start();
    // The future is made apart from the co_await: a capturing lambda inside a co_await
    // expression is destroyed twice by this compiler.
    QFuture<Prepared> work = QtConcurrent::run(async::backgroundPool(), [path, desktop, dir]() -> Prepared {
        Prepared out;
        QByteArray source;
        try {
            source = readPicked(path);
        } catch (const ImageRefused &e) {
            out.refused = e.message();
            return out;
        } catch (const ImageReadError &) {
            out.readFailed = true;
            return out;
        }
        // Only what decodes as a picture goes on, as the picture it decoded to.
        std::optional<QByteArray> bytes;
        if (desktop)
            bytes = compressForDesktop(source);
        else
            bytes = compressScaled(source, 70, 1080, 1920);
        if (!bytes || bytes->isEmpty()) {
            out.refused = ImageRefused::notAPicture().message();
            return out;
        }
        out.path = writeTempFile(*bytes, dir);
        return out;
    });
    const Prepared prepared = co_await awaitFuture(work);
    if (prepared.readFailed)
        throw ImageReadError("picture cannot be read");
    if (prepared.refused) {
        logger::w(QStringLiteral("picture refused: ") + *prepared.refused);
        throw ImageRefused(prepared.refused->toStdString());
    }
    if (!prepared.path) {
        logger::w(QStringLiteral("=========图片压缩失败 ") + path);
        co_return std::nullopt;
    }
    logger::d(QStringLiteral("============预处理图片完成 = %1 ms %2").arg(timer.elapsed()).arg(*prepared.path));
    co_return prepared.path;
}

QCoro::Task<std::optional<QByteArray>> ImageFileProcess::compressImageForMobile(const QString &path, int quality,
                                                                               int minWidth, int minHeight)
{
    QFuture<std::optional<QByteArray>> work = QtConcurrent::run(
        async::backgroundPool(), [path, quality, minWidth, minHeight]() -> std::optional<QByteArray> {
            try {
                return compressScaled(readPicked(path), quality, minWidth, minHeight);
            } catch (const std::exception &) {
                return std::nullopt;
            }
        });
    co_return co_await awaitFuture(work);
}
