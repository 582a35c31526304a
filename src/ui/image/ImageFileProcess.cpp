#include "ui/image/ImageFileProcess.h"

#include "utils/SessionHooks.h"
#include "core/async/AwaitFuture.h"
#include "utils/DeviceUtils.h"
#include "utils/PrivateFiles.h"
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

// The raster formats taken in, as Qt's readers name them.
const QByteArrayList &rasterFormats()
{
    static const QByteArrayList formats{"jpeg", "png", "gif", "webp", "bmp"};
    return formats;
}

quint32 le32(const QByteArray &b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}
int be16(const QByteArray &b, qsizetype at) { return quint8(b[at]) << 8 | quint8(b[at + 1]); }
int le16(const QByteArray &b, qsizetype at) { return quint8(b[at]) | quint8(b[at + 1]) << 8; }

// Whether a JPEG reaches its end marker: segments are walked by their lengths and scans up to
// the next marker. A cut file has none, and its decoder only warns and fills the rest grey.
bool jpegIsWhole(const QByteArray &b)
{
    const qsizetype n = b.size();
    if (n < 4 || quint8(b[0]) != 0xFF || quint8(b[1]) != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 1 < n) {
        if (quint8(b[i]) != 0xFF)
            return false;
        const quint8 m = quint8(b[i + 1]);
        if (m == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (m == 0xD9)
            return true;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            i += 2;
            continue;
        }
        if (i + 3 >= n)
            return false;
        const qsizetype end = i + 2 + be16(b, i + 2);
        if (be16(b, i + 2) < 2 || end > n)
            return false;
        i = end;
        if (m != 0xDA)
            continue;
        // Entropy-coded data: stuffed zeros and restart markers belong to it.
        while (i + 1 < n) {
            if (quint8(b[i]) == 0xFF) {
                const quint8 next = quint8(b[i + 1]);
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                    i += 2;
                    continue;
                }
                if (next != 0xFF)
                    break;
            }
            ++i;
        }
    }
    return false;
}

// The end of the data sub-blocks that start at i (past their empty terminator); -1 when they
// run past the data.
qsizetype gifSubBlocksEnd(const QByteArray &b, qsizetype i)
{
    while (i < b.size()) {
        const int len = quint8(b[i]);
        ++i;
        if (len == 0)
            return i;
        i += len;
    }
    return -1;
}

// A GIF written again from the blocks that make its picture: header, screen and colour tables,
// frame timings, the loop count and the frames' image data, then its end. Comments, plain text
// and other application extensions, and whatever follows the end, are left out. None when a
// block runs past the data or the end is missing (a cut file).
std::optional<QByteArray> rewriteGif(const QByteArray &b, int *frames)
{
    const qsizetype n = b.size();
    *frames = 0;
    if (n < 13 || !(b.startsWith("GIF87a") || b.startsWith("GIF89a")))
        return std::nullopt;
    const quint8 screenFlags = quint8(b[10]);
    qsizetype i = 13 + ((screenFlags & 0x80) ? 3 * (2 << (screenFlags & 7)) : 0);
    if (i > n)
        return std::nullopt;
    QByteArray out = b.left(i);
    out.reserve(n);
    while (i < n) {
        const quint8 kind = quint8(b[i]);
        if (kind == 0x3B) {
            out += char(0x3B);
            return out;
        }
        if (kind == 0x21) {
            if (i + 2 >= n)
                return std::nullopt;
            const quint8 label = quint8(b[i + 1]);
            const qsizetype end = gifSubBlocksEnd(b, i + 2);
            if (end < 0)
                return std::nullopt;
            const int first = quint8(b[i + 2]);
            if (label == 0xF9 && first == 4 && i + 7 < end) {
                out += b.mid(i, 7);
                out += char(0);
            } else if (label == 0xFF && first == 11 && i + 17 < end
                       && (b.mid(i + 3, 11) == "NETSCAPE2.0" || b.mid(i + 3, 11) == "ANIMEXTS1.0")
                       && quint8(b[i + 14]) == 3 && quint8(b[i + 15]) == 1) {
                out += b.mid(i, 18);
                out += char(0);
            }
            i = end;
            continue;
        }
        if (kind != 0x2C || i + 10 >= n)
            return std::nullopt;
        const quint8 flags = quint8(b[i + 9]);
        const qsizetype data = i + 10 + ((flags & 0x80) ? 3 * (2 << (flags & 7)) : 0);
        if (data >= n)
            return std::nullopt;
        const qsizetype end = gifSubBlocksEnd(b, data + 1);
        if (end < 0)
            return std::nullopt;
        out += b.mid(i, end - i);
        ++*frames;
        i = end;
    }
    return std::nullopt;
}

// A WebP cut at the length its RIFF header states; none when that is more than there is.
std::optional<QByteArray> webpMeasured(const QByteArray &b)
{
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WEBP")
        return std::nullopt;
    const qint64 length = 8 + qint64(le32(b, 4));
    if (length < 12 || length > b.size())
        return std::nullopt;
    return b.left(length);
}

// Whether a BMP holds the pixel data its header places, so a cut file is not read as one.
bool bmpIsWhole(const QByteArray &b)
{
    if (b.size() < 14 + 16 || !b.startsWith("BM"))
        return false;
    const qint64 dataAt = le32(b, 10);
    const qint64 headerSize = le32(b, 14);
    if (dataAt < 14 + headerSize || dataAt > b.size())
        return false;
    if (headerSize < 16) // the old OS/2 header: 16-bit sides
        return false;
    const qint64 width = qint32(le32(b, 18)), height = qAbs(qint32(le32(b, 22)));
    const int bits = le16(b, 28);
    const quint32 compression = headerSize >= 20 ? le32(b, 30) : 0;
    if (compression != 0 && compression != 3) // packed (RLE) data has no fixed size
        return true;
    const qint64 rowBytes = ((width * bits + 31) / 32) * 4;
    return width > 0 && dataAt + rowBytes * height <= b.size();
}

// A picked picture as it is taken in: its format by content and the bytes that make it.
struct Picture {
    QByteArray format;
    QByteArray bytes;
    int frames = 1;
};

// Opens the reader on the picture's own format when that is a raster format taken in and its
// size is within the bound. Throws ImageRefused::tooManyPixels past the bound.
bool openRaster(QImageReader &reader, QByteArray *format)
{
    reader.setDecideFormatFromContent(true);
    const QByteArray fmt = reader.format().toLower();
    if (!rasterFormats().contains(fmt))
        return false;
    // Decoding stays with the format just told, never another one tried after it.
    reader.setFormat(fmt);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return false;
    if (qint64(size.width()) * size.height() * 4 > ImageFileProcess::kMaxDecodeBytes)
        throw ImageRefused::tooManyPixels();
    *format = fmt;
    return true;
}

// What the bytes are taken in as; none when they are no whole picture of the formats taken in.
std::optional<Picture> examine(const QByteArray &bytes)
{
    Picture p;
    {
        QBuffer buf;
        buf.setData(bytes);
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf);
        if (!openRaster(reader, &p.format))
            return std::nullopt;
    }
    std::optional<QByteArray> kept = bytes;
    if (p.format == "jpeg" && !jpegIsWhole(bytes))
        return std::nullopt;
    if (p.format == "bmp" && !bmpIsWhole(bytes))
        return std::nullopt;
    if (p.format == "gif")
        kept = rewriteGif(bytes, &p.frames);
    else if (p.format == "webp")
        kept = webpMeasured(bytes);
    if (!kept)
        return std::nullopt;
    p.bytes = *kept;
    return p;
}

// The picture's first frame, turned as its camera noted; null when any frame fails to decode.
QImage decode(const Picture &p, const QSize &scaledTo = QSize())
{
    QBuffer buf;
    buf.setData(p.bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, p.format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true); // camera pictures carry their rotation in EXIF
    if (scaledTo.isValid()) {
        const QSize full = reader.size();
        if (full.isValid())
            reader.setScaledSize(full.scaled(scaledTo, Qt::KeepAspectRatioByExpanding));
    }
    const int frames = reader.imageCount();
    const QImage first = reader.read();
    if (first.isNull())
        return {};
    // A damaged later frame makes a damaged animation.
    for (int i = 1; i < frames; ++i)
        if (reader.read().isNull())
            return {};
    return first;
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
ImageRefused ImageRefused::tooManyPixels() { return ImageRefused("图片尺寸过大，未上传"); }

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
    const std::optional<Picture> p = examine(bytes);
    if (!p)
        return std::nullopt;
    const QImage img = decode(*p);
    if (img.isNull())
        return std::nullopt;
    // WebP stays WebP, and an animation stays an animation, as taken in above.
    if (p->format == "webp" || (p->format == "gif" && p->frames > 1))
        return p->bytes;
    const QByteArray jpeg = encodeJpeg(img, 80);
    if (jpeg.isEmpty())
        return std::nullopt;
    return jpeg;
}

std::optional<QByteArray> ImageFileProcess::compressScaled(const QByteArray &bytes, int quality, int minWidth,
                                                          int minHeight)
{
    const std::optional<Picture> p = examine(bytes);
    if (!p)
        return std::nullopt;
    QImage img = decode(*p);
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

QImage ImageFileProcess::readLocal(const QString &path, const QSize &scaledTo)
{
    try {
        const std::optional<Picture> p = examine(readPicked(path));
        return p ? decode(*p, scaledTo) : QImage();
    } catch (const std::exception &) {
        return {};
    }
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
    if (!private_files::makeFolder(dir, QStandardPaths::writableLocation(QStandardPaths::CacheLocation)))
        return std::nullopt;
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
        std::optional<QByteArray> bytes;
        try {
            const QByteArray source = readPicked(path);
            // Only what decodes as a picture goes on, as the picture it decoded to.
            if (desktop)
                bytes = compressForDesktop(source);
            else
                bytes = compressScaled(source, 70, 1080, 1920);
        } catch (const ImageRefused &e) {
            out.refused = e.message();
            return out;
        } catch (const ImageReadError &) {
            out.readFailed = true;
            return out;
        }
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
