// The picture upload queue against the fake server and its object storage: preparation,
// the six-at-a-time rule, the upload token's life, failures and retries.
#include "bean/Bill.h"
#include "common/TestMain.h"
#include "common/image/PictureHost.h"
#include "utils/Clock.h"
#include "utils/ImageHost.h"
#include "core/eventbus/EventBus.h"
#include "core/network/ObjectUpload.h"
#include "fakeserver/NetTestEnv.h"
#include "fakeserver/PictureHandlers.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/image/FileUploadProcessor.h"
#include "ui/image/ImageFileProcess.h"
#include "ui/image/ImagePanelWidget.h"
#include "utils/DeviceUtils.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {
// A format that Qt has no writer for gives an empty array, not an error. The cases that expect a
// refusal therefore check isEmpty() first, because empty input would be refused too and the case
// would pass without testing anything.
QByteArray encoded(const QImage &img, const char *format)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    w.write(img);
    return out;
}
QImage picture(int w, int h, QColor c = QColor(0x37, 0x92, 0xFA))
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}
// Permission bits of what the path leads to, links followed. The mask drops the file type and
// keeps the set-id and sticky bits, so a comparison with 0600 or 0700 also notices those. A path
// that cannot be read gives -1, which equals no mode.
int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}
// The reader is given no format name, so it judges by the content alone. Data it does not
// recognise gives an empty name, which differs from each format expected here.
QByteArray formatOf(const QByteArray &bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    return QImageReader(&buf).format();
}
// Noise, so that every part of a compressed file carries picture data.
QImage noise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on each run, so the encoded sizes, and with them the
    // places where the cases cut the data, stay the same.
    QRandomGenerator g(64);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, g.generate() | 0xFF000000u);
    return img;
}
// A small baseline JPEG whose frame header claims w x h pixels.
QByteArray jpegClaiming(int w, int h)
{
    QByteArray b = encoded(picture(16, 16), "jpeg");
    // FF C0 opens the baseline frame header. Two bytes of length and one of sample precision
    // follow it, so the height starts at offset 5 and the width at 7, high byte first: 12000 is
    // 0x2EE0 and is written as 2E E0. The picture data still belongs to the 16 x 16 original, so
    // the file stays tiny whatever it claims.
    const qsizetype sof = b.indexOf("\xFF\xC0");
    Q_ASSERT(sof > 0);
    b[sof + 5] = char(h >> 8);
    b[sof + 6] = char(h & 0xFF);
    b[sof + 7] = char(w >> 8);
    b[sof + 8] = char(w & 0xFF);
    return b;
}
// An SVG that draws another local picture, named by its absolute path.
QByteArray svgNaming(const QString &otherPicture)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='64' "
           "height='64'><image x='0' y='0' width='64' height='64' xlink:href='"
        + QFile::encodeName(otherPicture) + "'/></svg>";
}
// Takes ints so that values above 127 and zeros can be listed plainly. Building the array byte by
// byte also keeps the zeros, at which a C string literal would end.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}
// The blocks of a 1 x 1 two-frame GIF animation (black, then white), written by hand.
QByteArray gifHead()
{
    return "GIF89a" + bytesOf({1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});
}
QByteArray gifLoop() { return bytesOf({0x21, 0xFF, 11}) + "NETSCAPE2.0" + bytesOf({3, 1, 0, 0, 0}); }
// The frames differ in this one byte: 0x44 gives the black pixel and 0x4C the white one, as
// animationIsWrittenAgainWithoutExtras reads them back.
QByteArray gifFrame(int lzw)
{
    return bytesOf({0x21, 0xF9, 4, 4, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, lzw, 1, 0});
}
QByteArray gifAnimation() { return gifHead() + gifLoop() + gifFrame(0x44) + gifFrame(0x4C) + bytesOf({0x3B}); }
// The same animation with a comment, another application's block and bytes after its end.
QByteArray gifWithExtras()
{
    // The extras sit in three different places: a comment before the first frame, a foreign
    // application block between the frames, and loose bytes after the end. Taking them all out
    // must leave exactly gifAnimation(), byte for byte, so the two functions have to be changed
    // together.
    return gifHead() + gifLoop() + bytesOf({0x21, 0xFE, 5}) + "hello" + bytesOf({0}) + gifFrame(0x44)
        + bytesOf({0x21, 0xFF, 11}) + "XMP DataXMP" + bytesOf({4}) + "abcd" + bytesOf({0}) + gifFrame(0x4C)
        + bytesOf({0x3B}) + "appended: another file's bytes";
}
// Called more than once within a case, for the input and for the expected result, so it relies on
// the encoder giving the same bytes for the same picture.
QByteArray webp()
{
    return encoded(picture(40, 40), "webp");
}
} // namespace

// All cases share one server, one login, one folder and the program's singletons (upload queue,
// picture loader, event bus). init() resets the queue, the server's switches and the toasts before
// each case and each data row. The server's counters and the clock run on, so a case that counts
// requests notes the value first and compares the difference.
class TestUpload : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Set in initTestCase(), since it is built on env.server; init() and the cases use it without
    // a check.
    PictureHandlers *pics = nullptr;
    QTemporaryDir dir;
    // The program's clock reads this member through the source set in initTestCase(), so a case
    // moves time by adding to it. It is not set back afterwards: later cases simply run at the
    // later time.
    qint64 nowMs = 1'765'000'000'000;
    // Raised before each use, so names in the shared folder do not repeat across cases.
    // writePicture() raises it as well, so its value can change between two uses in one case.
    int fileNo = 0;

    // The file is closed when the function returns, so the bytes are on disk before a caller hands
    // the path on. Pictures of the same size and format have the same content but are separate
    // files.
    QString writePicture(int w = 64, int h = 48, const char *format = "png")
    {
        const QString path = dir.filePath(QStringLiteral("p%1.%2").arg(++fileNo).arg(QLatin1String(format)));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(encoded(picture(w, h), format));
        return path;
    }
    QList<FileItemPtr> pictures(int n)
    {
        QList<FileItemPtr> out;
        for (int i = 0; i < n; ++i)
            out << FileItem::local(writePicture());
        return out;
    }
    // True once no item is waiting or under way. A failed item counts as ended, so callers that
    // expect success check the status afterwards. An empty list counts as ended.
    static bool allEnded(const QList<FileItemPtr> &items)
    {
        for (const auto &i : items)
            if (i->status != FileItem::STATUS_SUCCESS && i->status != FileItem::STATUS_FAILED)
                return false;
        return true;
    }

private slots:
    void initTestCase()
    {
        // Set before the login and the picture host, so that any time they take from this clock
        // comes from nowMs too. The lambda holds this object's address, which is why
        // cleanupTestCase() takes it out again.
        kclock::setSource([this] { return nowMs; });
        QVERIFY(env.setUp());
        env.loginNewUser();
        pics = new PictureHandlers(env.server);
        QVERIFY(picture_host::start(*pics, dir.filePath(QStringLiteral("netcache"))));
    }
    // A failed check leaves its case at once, possibly with uploads still held or failures still
    // ordered. Resetting before each case, not after it, keeps such a case from spoiling the next.
    void init()
    {
        FileUploadProcessor::instance().resetForTest();
        pics->holdUploads = false;
        pics->failNextUploads = 0;
        pics->failTokens = false;
        env.toasts.clear();
    }

    void desktopCompressionReencodesStillPictures()
    {
        const QByteArray png = encoded(picture(300, 200), "png");
        const auto out = ImageFileProcess::compressForDesktop(png);
        QVERIFY(out);
        QCOMPARE(formatOf(*out), QByteArray("jpeg"));
        // Decoding the result again shows that the size is that of the real pixels, 300 x 200, and
        // that the JPEG is readable as a whole.
        QCOMPARE(QImage::fromData(*out).size(), QSize(300, 200)); // full size, no scaling
        // Data that is no picture gives nothing, also behind a picture's signature.
        QVERIFY(!ImageFileProcess::compressForDesktop("not a picture"));
        // Forty bytes reach past the 8-byte signature and the 25-byte header chunk, 33 together.
        // Format and size can thus still be read, and the refusal has to come from the missing
        // picture data.
        QVERIFY(!ImageFileProcess::compressForDesktop(png.left(40)));
        if (QImageWriter::supportedImageFormats().contains("webp")) {
            const QByteArray webp = encoded(picture(40, 40), "webp");
            QCOMPARE(ImageFileProcess::compressForDesktop(webp), std::optional<QByteArray>(webp));
        }
    }

    // Each raster format taken in decodes and goes on: still pictures as JPEG, WebP as it is.
    void wholePicturesOfEachFormatAreTakenIn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format"); // of what goes on
        QTest::newRow("png") << encoded(noise(60, 40), "png") << QByteArray("jpeg");
        QTest::newRow("jpeg") << encoded(noise(60, 40), "jpeg") << QByteArray("jpeg");
        // Built in place because encoded() has no way to ask for progressive scans. Such a file
        // has several scans before its end, which a check for completeness must not take for
        // damage.
        QTest::newRow("progressive jpeg") << [] {
            QByteArray out;
            QBuffer buf(&out);
            buf.open(QIODevice::WriteOnly);
            QImageWriter w(&buf, "jpeg");
            w.setProgressiveScanWrite(true);
            w.write(noise(60, 40));
            return out;
        }() << QByteArray("jpeg");
        // The odd width matters: at three bytes a pixel a row of 61 takes 183 bytes, which BMP
        // pads to 184, while a row of 60 takes 180 and needs no padding. A length worked out
        // without the padding would come out wrong here.
        QTest::newRow("bmp") << encoded(noise(61, 40), "bmp") << QByteArray("jpeg");
        // A single frame without the loop block is a still picture, so it becomes a JPEG; the
        // two-frame animation is kept as a GIF.
        QTest::newRow("still gif") << gifHead() + gifFrame(0x44) + bytesOf({0x3B}) << QByteArray("jpeg");
        QTest::newRow("webp") << webp() << QByteArray("webp");
    }
    void wholePicturesOfEachFormatAreTakenIn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        // Fails instead of skipping: without the plugin the program itself could not take in WebP
        // pictures.
        QVERIFY2(QImageReader::supportedImageFormats().contains("webp"), "WebP pictures need Qt's WebP plugin");
        QVERIFY(!bytes.isEmpty());
        const auto out = ImageFileProcess::compressForDesktop(bytes);
        QVERIFY(out);
        QCOMPARE(formatOf(*out), format);
    }

    // Only whole raster pictures are pictures: a format that can draw other files, one outside
    // the raster formats taken in, or data cut short (whose decoder would fill the rest grey)
    // gives nothing.
    void damagedOrForeignDataIsNoPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Keeps two fifths: 1000 bytes become 400. That leaves the header whole and cuts inside
        // the picture data, which the noise spreads over the whole file.
        auto cut = [](const QByteArray &b) { return b.left(b.size() * 2 / 5); };
        // The SVG names a picture that really exists, so the refusal cannot be put down to a
        // missing file.
        QTest::newRow("svg drawing another picture") << svgNaming(writePicture(32, 32));
        QTest::newRow("jpeg cut to 40 %") << cut(encoded(noise(300, 200), "jpeg"));
        // Only the two-byte end marker is missing. All the pixels are there, so a check that
        // merely decodes would accept this file.
        QTest::newRow("jpeg without its end") << encoded(noise(300, 200), "jpeg").chopped(2);
        QTest::newRow("png cut to 40 %") << cut(encoded(noise(300, 200), "png"));
        QTest::newRow("bmp cut to 40 %") << cut(encoded(noise(300, 200), "bmp"));
        QTest::newRow("gif without its end") << gifAnimation().chopped(1);
        // Four bytes are the end byte and the last three of the second frame, so the first frame
        // is whole and the cut lies inside the second.
        QTest::newRow("gif cut in a frame") << gifAnimation().chopped(4);
        QTest::newRow("webp shorter than its header says") << webp().chopped(6);
        QTest::newRow("tiff") << encoded(noise(30, 20), "tiff");
        QTest::newRow("ico") << encoded(noise(30, 20), "ico");
    }
    void damagedOrForeignDataIsNoPicture()
    {
        QFETCH(QByteArray, bytes);
        // Guards the case itself: if Qt could not write a format, such as TIFF, the empty array
        // would be refused as well and the row would prove nothing.
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!ImageFileProcess::compressForDesktop(bytes));
        // Both ways of preparing a picture, at full size and scaled, must refuse the same data.
        QVERIFY(!ImageFileProcess::compressScaled(bytes, 70, 1080, 1920));
        // Tiles, the preview and the crop page read local files under the same rules.
        const QString path = dir.filePath(QStringLiteral("foreign%1.jpg").arg(++fileNo));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closed before the path is read again; otherwise readLocal() could meet a file whose last
        // bytes are still in the buffer, and return null for that reason.
        f.close();
        QVERIFY(ImageFileProcess::readLocal(path).isNull());
        // The counter-check: a good file is read, so the null above comes from the data and not
        // from readLocal() refusing everything.
        QVERIFY(!ImageFileProcess::readLocal(writePicture(20, 10)).isNull());
    }

    // A picture whose decoded size would pass the bound is refused before it is decoded, with
    // its own message: a 12000 x 12000 JPEG of a few hundred bytes would take 576 MB.
    void picturesPastTheDecodingBoundAreRefused()
    {
        // The bound is 268,435,456 bytes. The claimed picture needs 12000 x 12000 x 4 =
        // 576,000,000, more than twice that.
        QCOMPARE(ImageFileProcess::kMaxDecodeBytes, qint64(256) * 1024 * 1024);
        const QByteArray huge = jpegClaiming(12000, 12000);
        // Shows that the file itself is small, so the refusal rests on the claimed pixels and not
        // on the file's size.
        QVERIFY(huge.size() < 4096);
        // This refusal is an exception, while damaged data gives an empty result. The difference
        // lets a caller show a message of its own for it.
        QVERIFY_THROWS_EXCEPTION(ImageRefused, ImageFileProcess::compressForDesktop(huge));
        QVERIFY_THROWS_EXCEPTION(ImageRefused, ImageFileProcess::compressScaled(huge, 70, 1080, 1920));
    }

    // An animation is written again from its picture blocks: what follows its end, comments and
    // other applications' blocks stay behind; its frames and loop stay.
    void animationIsWrittenAgainWithoutExtras()
    {
        const auto out = ImageFileProcess::compressForDesktop(gifWithExtras());
        QVERIFY(out);
        QCOMPARE(*out, gifAnimation());
        QBuffer buf;
        buf.setData(*out);
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf);
        QCOMPARE(reader.format(), QByteArray("gif"));
        QCOMPARE(reader.imageCount(), 2);
        // Each read() moves on to the next frame, so the order of these two lines checks the order
        // of the frames: black first, then white.
        QCOMPARE(reader.read().pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(reader.read().pixel(0, 0), qRgb(255, 255, 255));
        // Qt reports -1 for an animation that repeats without end, so the loop block has survived.
        QCOMPARE(reader.loopCount(), -1);
        // Written as it is, it stays as it is.
        QCOMPARE(ImageFileProcess::compressForDesktop(gifAnimation()), std::optional<QByteArray>(gifAnimation()));
    }

    // A WebP goes on unchanged, but only as long as its header says it is.
    void webpIsCutAtItsStatedLength()
    {
        QVERIFY2(QImageReader::supportedImageFormats().contains("webp"), "WebP pictures need Qt's WebP plugin");
        const QByteArray w = webp();
        // The RIFF header at the start of a WebP states its length, so the end of the picture is
        // known without decoding and whatever comes after it can be dropped.
        QCOMPARE(ImageFileProcess::compressForDesktop(w + "trailing bytes of another file"),
                 std::optional<QByteArray>(w));
    }

    // Through the queue to the storage: the animation and the WebP arrive without what followed them.
    void uploadsCarryOnlyThePicture_data()
    {
        QTest::addColumn<QByteArray>("picked");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("gif animation") << gifWithExtras() << gifAnimation();
        QTest::newRow("webp") << webp() + "trailing bytes" << webp();
    }
    void uploadsCarryOnlyThePicture()
    {
        QFETCH(QByteArray, picked);
        QFETCH(QByteArray, stored);
        if (!DeviceUtils::isPCDevice())
            QSKIP("phones and tablets send every picture as a scaled JPEG");
        // The WebP row is saved under .gif as well; what is done with the file follows from its
        // content.
        const QString path = dir.filePath(QStringLiteral("anim%1.gif").arg(++fileNo));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(picked);
        f.close();
        auto item = FileItem::local(path);
        FileUploadProcessor::instance().addUploadFiles({item});
        // The macro runs the event loop until the status changes or its time is up. The upload
        // needs that loop, so a plain comparison here would fail at once.
        QTRY_COMPARE(item->status, FileItem::STATUS_SUCCESS);
        QVERIFY(item->fileKey);
        QCOMPARE(pics->object(*item->fileKey), stored);
    }

    // A picked file that is not a picture, is too large or is a link is refused before any
    // upload, with a message; the item fails, so its panel does not count it as ready.
    void pickedFilesThatAreNoPictureAreRefused_data()
    {
        // The rows carry a word and not the bytes, since a link or a folder cannot be given as
        // bytes; the case below makes the file from the word.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // The expected texts come from ImageRefused itself, so a new wording needs no change here,
        // while a refusal for the wrong reason still fails the row.
        const QString notPicture = ImageRefused::notAPicture().message();
        QTest::newRow("text named .jpg") << "text" << notPicture;
        QTest::newRow("random bytes") << "random" << notPicture;
        QTest::newRow("cut picture") << "cut" << notPicture;
        QTest::newRow("svg named .jpg drawing another picture") << "svg" << notPicture;
        QTest::newRow("jpeg cut to 40 %") << "cutjpeg" << notPicture;
        QTest::newRow("12000 x 12000 jpeg") << "manypixels" << ImageRefused::tooManyPixels().message();
        QTest::newRow("100 MB") << "huge" << ImageRefused::tooLarge().message();
        QTest::newRow("link to a picture") << "link" << ImageRefused::aLink().message();
        QTest::newRow("link to a text") << "textlink" << ImageRefused::aLink().message();
        QTest::newRow("folder") << "folder" << notPicture;
    }
    void pickedFilesThatAreNoPictureAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString path = dir.filePath(QStringLiteral("picked%1.jpg").arg(++fileNo));
        // Matches neither "link" nor "textlink", nor the folder. Opening the file for writing
        // would create it, and QFile::link() does not replace a file that already has the name.
        if (kind != QLatin1String("folder") && !kind.contains(QLatin1String("link"))) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("svg"))
                f.write(svgNaming(writePicture(32, 32)));
            else if (kind == QLatin1String("cutjpeg")) {
                const QByteArray jpeg = encoded(noise(300, 200), "jpeg");
                f.write(jpeg.left(jpeg.size() * 2 / 5));
            } else if (kind == QLatin1String("manypixels"))
                f.write(jpegClaiming(12000, 12000));
            else if (kind == QLatin1String("text"))
                f.write("a note, not a picture\n");
            else if (kind == QLatin1String("random")) {
                QByteArray junk(256 * 1024, Qt::Uninitialized);
                // fillRange() counts in 32-bit words: 262,144 bytes divided by 4 are 65,536 words,
                // which cover the uninitialised array to its end. The fixed seed keeps the junk
                // the same on each run.
                QRandomGenerator(46).fillRange(reinterpret_cast<quint32 *>(junk.data()), junk.size() / 4);
                f.write(junk);
            } else if (kind == QLatin1String("cut"))
                f.write(encoded(picture(300, 200), "png").left(60));
            else {
                // Sparse: 100 MB that cost nothing to make, starting like a real picture.
                f.write(encoded(picture(64, 48), "png"));
                QVERIFY(f.resize(100LL * 1024 * 1024));
            }
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QString target = writePicture(120, 90);
            if (kind == QLatin1String("textlink")) {
                // writePicture() has raised fileNo since the path was named, so this number is
                // higher than the one in the link's name. Both link rows expect the same message:
                // the link is refused whatever it leads to.
                target = dir.filePath(QStringLiteral("secret%1.txt").arg(fileNo));
                QFile t(target);
                QVERIFY(t.open(QIODevice::WriteOnly));
                t.write("token=abc\n");
            }
            QVERIFY(QFile::link(target, path));
        }
        // The sum covers uploads the storage took and those it turned away, so an unchanged sum
        // means that no request reached it at all.
        const int uploadsBefore = pics->uploads + pics->refused;
        // An earlier case's prepared file may still be going away: only a new file would be this one's.
        const QStringList preparedBefore = QDir(ImageFileProcess::tempDir()).entryList(QDir::Files);
        auto item = FileItem::local(path);
        auto kept = FileItem::remote(QStringLiteral("u1_kept"));
        // The panel exists before the item enters the queue, so it is there to hear of the
        // failure. Next to the doomed item it holds one that is already uploaded, which shows that
        // only the refused picture is let go.
        ImagePanelWidget panel({kept, item});
        QVERIFY(!panel.isImagePrepared());
        FileUploadProcessor::instance().addUploadFiles({item});
        QTRY_COMPARE(item->status, FileItem::STATUS_FAILED);
        QVERIFY(!item->fileKey);
        QVERIFY(item->isFailed());
        QCOMPARE(pics->uploads + pics->refused, uploadsBefore); // nothing went out
        // Compares the whole list, so a second toast for the same refusal would fail the case too.
        QCOMPARE(env.toasts, QStringList{message});
        QCOMPARE(FileUploadProcessor::instance().taskCount(), 0);
        // The toast said why: the panel lets the picture go, so saving is not held up by it.
        QCOMPARE(panel.images(), QList<FileItemPtr>{kept});
        QCOMPARE(panel.tiles().size(), 1);
        QVERIFY(panel.isImagePrepared());
        QCOMPARE(panel.getImageKeys(), std::optional<QStringList>(QStringList{QStringLiteral("u1_kept")}));
        // Nothing was left behind in the upload folder.
        for (const QString &name : QDir(ImageFileProcess::tempDir()).entryList(QDir::Files))
            QVERIFY2(preparedBefore.contains(name), qPrintable(name));
    }

    // The scale is the larger of 240/width and 240/height, so the shorter side ends at 240: 2400 x
    // 1200 takes 240/1200 = 1/5 and gives 480 x 240; 1000 x 3000 takes 240/1000 and gives 240 x
    // 720. A picture of 100 x 80 is below the minimum already and is not enlarged.
    void thumbnailsScaleTowardsTheMinimum_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("large landscape") << QSize(2400, 1200) << QSize(480, 240);
        QTest::newRow("large portrait") << QSize(1000, 3000) << QSize(240, 720);
        QTest::newRow("small stays") << QSize(100, 80) << QSize(100, 80);
    }
    void thumbnailsScaleTowardsTheMinimum()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, expected);
        const auto out = ImageFileProcess::compressScaled(encoded(picture(source.width(), source.height()), "png"), 60, 240, 240);
        QVERIFY(out);
        QCOMPARE(formatOf(*out), QByteArray("jpeg"));
        QCOMPARE(QImage::fromData(*out).size(), expected);
    }

    void preparedFileIsAPrivateTemporaryJpeg()
    {
        auto item = FileItem::local(writePicture(120, 90));
        const auto path = nettest::run(ImageFileProcess::preProcessFile(*item));
        QVERIFY(path);
        QVERIFY(path->endsWith(QStringLiteral("_kltmp.jpg")));
        QVERIFY(path->startsWith(ImageFileProcess::tempDir()));
        QVERIFY(ImageFileProcess::tempDir().startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        // Masks out all but the read bits of group and others; an empty result means that neither
        // is set.
        QCOMPARE(QFileInfo(*path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        QFile f(*path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(formatOf(f.readAll()), QByteArray("jpeg"));
        // The copy belongs to the caller once preProcessFile() has returned it. Left here, it
        // would be counted by eightPicturesUploadSixAtATimeWithOneToken, which expects an empty
        // upload folder.
        QFile::remove(*path);
        // A file that is gone is an error for the caller.
        auto gone = FileItem::local(dir.filePath(QStringLiteral("missing.png")));
        // A coroutine turns the exception into a bool that nettest::run() can hand back. It takes
        // the item by value, so the item stays alive while the coroutine is suspended. Only
        // ImageReadError counts; another exception is not caught here.
        auto probe = [](FileItemPtr it) -> QCoro::Task<bool> {
            try {
                co_await ImageFileProcess::preProcessFile(*it);
            } catch (const ImageReadError &) {
                co_return true;
            }
            co_return false;
        };
        QVERIFY(nettest::run(probe(gone)));
    }

    // Prepared copies and cached pictures are for their owner alone, whatever the umask would
    // give: the program's cache folders are 0700 (also when an earlier run left them open) and
    // the files in them 0600.
    void cacheFoldersAndFilesArePrivate()
    {
        // With this umask a file made the ordinary way would be 0644 and a folder 0755, so the
        // modes found below can only come from the program setting them. The guard puts the old
        // mask back even when a check leaves the case early.
        const mode_t before = ::umask(022);
        auto restore = qScopeGuard([before] { ::umask(before); });
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(QDir().mkpath(cache));
        // Qt writes permissions as hex digits for owner, user, group and others, so 0x7755 is
        // 0755. It stands for the folder an earlier run left open, which the program must close
        // again.
        QVERIFY(QFile::setPermissions(cache, QFileDevice::Permissions(0x7755)));
        QDir(cache + QStringLiteral("/upload")).removeRecursively();
        const auto prepared = ImageFileProcess::writeTempFile("picture", ImageFileProcess::tempDir());
        QVERIFY(prepared);
        QCOMPARE(modeOf(*prepared), 0600);
        QCOMPARE(modeOf(ImageFileProcess::tempDir()), 0700);
        QCOMPARE(modeOf(cache + QStringLiteral("/upload")), 0700);
        QCOMPARE(modeOf(cache), 0700);
        QFile::remove(*prepared);

        NetImageLoader *loader = NetImageLoader::instance();
        const QString testDir = loader->cacheDir();
        // The loader is shared with the cases that follow, so its folder is set back on any way
        // out of this case. The case needs the real cache location for a while, because that is
        // where the modes matter.
        auto back = qScopeGuard([loader, testDir] { loader->setCacheDirForTest(testDir); });
        loader->setCacheDirForTest(cache + QStringLiteral("/netimage"));
        QDir(loader->cacheDir()).removeRecursively();
        const QUrl url(Bill::getImageUrls(QStringLiteral("u1_private"), false));
        QVERIFY(loader->cacheBytes(url, encoded(picture(8, 8), "png")));
        QCOMPARE(modeOf(loader->cacheFileOf(url)), 0600);
        QCOMPARE(modeOf(loader->cacheDir()), 0700);
    }

    void addingNothingStartsNothing()
    {
        QVERIFY(!FileUploadProcessor::instance().addUploadFiles({}));
        QCOMPARE(FileUploadProcessor::instance().taskCount(), 0);
    }

    void eightPicturesUploadSixAtATimeWithOneToken()
    {
        auto &q = FileUploadProcessor::instance();
        QList<FileItemPtr> seen;
        q.addCallback([&seen](const FileItemPtr &i) { seen << i; });
        // The counter runs through all cases, so only the difference counts.
        const int tokensBefore = pics->tokenRequests;
        // Held uploads do not end, so the number under way settles and can be read without racing
        // the server.
        pics->holdUploads = true;
        const QList<FileItemPtr> items = pictures(8);
        QVERIFY(q.addUploadFiles(items));
        QTRY_COMPARE(pics->heldCount(), 6);
        // The wait above ends as soon as six are there, and would not notice a seventh that comes
        // a moment later. This pause gives it time to show up.
        QTest::qWait(100);
        QCOMPARE(pics->heldCount(), 6);
        QCOMPARE(items[6]->status, FileItem::STATUS_NONE);
        QCOMPARE(items[7]->status, FileItem::STATUS_NONE);
        pics->release();
        // Success is set before the clean-up, so the paths may still be there when this wait ends;
        // they need the second wait below.
        QTRY_VERIFY(allEnded(items));
        // The temporary copies go once each picture is in the image cache.
        QTRY_VERIFY(std::none_of(items.begin(), items.end(), [](const FileItemPtr &i) { return i->path.has_value(); }));
        // One request serves all eight: the queue starts this case without a token and shares the
        // one it fetches.
        QCOMPARE(pics->tokenRequests - tokensBefore, 1);
        QCOMPARE(pics->maxConcurrent, 6);
        // The key is the prefix "u1_" followed by exactly 32 lowercase hex digits; the anchors
        // refuse anything before or after.
        const QRegularExpression keyForm(QStringLiteral("^u1_[0-9a-f]{32}$"));
        for (const FileItemPtr &i : items) {
            QCOMPARE(i->status, FileItem::STATUS_SUCCESS);
            QVERIFY(i->fileKey);
            QVERIFY2(keyForm.match(*i->fileKey).hasMatch(), qPrintable(*i->fileKey));
            QVERIFY(!i->path); // the temporary copy is gone
            QVERIFY(pics->has(*i->fileKey));
            QCOMPARE(formatOf(pics->object(*i->fileKey)), QByteArray("jpeg"));
            QVERIFY(seen.contains(i));
            // Lists and tiles find the picture without downloading it.
            QCOMPARE(NetImageLoader::instance()->state(QUrl(Bill::getImageUrls(i->fileKey, false))),
                     NetImageLoader::State::Ready);
            // Only phones and tablets make the small form; a desktop fetches it when a row shows it.
            QCOMPARE(NetImageLoader::instance()->state(QUrl(Bill::getImageUrls(i->fileKey, true))),
                     DeviceUtils::isPCDevice() ? NetImageLoader::State::Idle : NetImageLoader::State::Ready);
        }
        QCOMPARE(q.taskCount(), 0);
        QDir upload(ImageFileProcess::tempDir());
        QCOMPARE(upload.entryList(QDir::Files).size(), 0);
    }

    // Listeners hear of the end before the picture is cached and its temporary copy removed.
    void listenersHearTheEndBeforeTheCleanUp_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("uploaded") << false;
        QTest::newRow("failed") << true;
    }
    void listenersHearTheEndBeforeTheCleanUp()
    {
        QFETCH(bool, fails);
        auto &q = FileUploadProcessor::instance();
        pics->failNextUploads = fails ? 1 : 0;
        auto item = FileItem::local(writePicture());
        int told = 0;
        // Both start with the value that fails the checks below, so a callback that is never
        // called cannot pass for a good result.
        bool hadCopy = false, wasCached = true;
        q.addCallback([&](const FileItemPtr &i) {
            if (i != item || (i->status != FileItem::STATUS_SUCCESS && i->status != FileItem::STATUS_FAILED))
                return;
            ++told;
            hadCopy = i->path && QFile::exists(*i->path);
            wasCached = i->fileKey &&
                        NetImageLoader::instance()->state(QUrl(Bill::getImageUrls(i->fileKey, false))) ==
                            NetImageLoader::State::Ready;
        });
        // Set up before the item is added, so the signal cannot be missed. taskFinished comes
        // after the clean-up, which is why the path and the cache can be checked right after it
        // without another wait.
        QSignalSpy finished(&q, &FileUploadProcessor::taskFinished);
        q.addUploadFiles({item});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(told, 1);
        QVERIFY(hadCopy);
        QVERIFY(!wasCached);
        QCOMPARE(item->status, fails ? FileItem::STATUS_FAILED : FileItem::STATUS_SUCCESS);
        QVERIFY(!item->path);
        if (!fails)
            QCOMPARE(NetImageLoader::instance()->state(QUrl(Bill::getImageUrls(item->fileKey, false))),
                     NetImageLoader::State::Ready);
    }

    void tokenLivesAnHourAndEndsAtLogout()
    {
        auto &q = FileUploadProcessor::instance();
        const int before = pics->tokenRequests;
        const auto t1 = nettest::run(q.getUploadToken());
        QVERIFY(t1);
        // Exactly 3,600,000 ms after the first request the token still holds: the end of the hour
        // belongs to its life. One second more, at 3,601,000 ms, and a new one is fetched.
        nowMs += 3600 * 1000;
        QCOMPARE(nettest::run(q.getUploadToken()), t1);
        QCOMPARE(pics->tokenRequests - before, 1);
        nowMs += 1000;
        const auto t2 = nettest::run(q.getUploadToken());
        QVERIFY(t2 && *t2 != *t1);
        QCOMPARE(pics->tokenRequests - before, 2);
        EventBus::instance().sendEvent(events::kAccountChange, false);
        QVERIFY(!q.hasUploadToken());
    }

    void tokenFailureLeavesPicturesWaiting()
    {
        auto &q = FileUploadProcessor::instance();
        pics->failTokens = true;
        const QList<FileItemPtr> items = pictures(2);
        q.addUploadFiles(items);
        QTRY_VERIFY(env.toasts.contains(QStringLiteral("Kelora: upload token error.")));
        // The toast alone does not show that the pictures stay put. The pause leaves time for a
        // wrong change of status before the checks.
        QTest::qWait(50);
        QCOMPARE(items[0]->status, FileItem::STATUS_NONE);
        // Without a token the pictures have not failed: they keep their places in the queue and
        // their status, so a later pass can still send them.
        QCOMPARE(q.taskCount(), 2);
        QVERIFY(!q.hasUploadToken());
        // The next pass (more pictures) takes them along.
        pics->failTokens = false;
        // Adding a picture starts that pass. Success of items[0] shows that the waiting ones went
        // along and did not need to be added again.
        const QList<FileItemPtr> more = pictures(1);
        q.addUploadFiles(more);
        QTRY_VERIFY(allEnded(items + more));
        QCOMPARE(items[0]->status, FileItem::STATUS_SUCCESS);
    }

    void aFailedUploadStaysFailed()
    {
        auto &q = FileUploadProcessor::instance();
        pics->failNextUploads = 1;
        auto item = FileItem::local(writePicture());
        // Copied now, because the item's path later names the temporary copy and is empty in the
        // end. Without this the user's own file could not be found for the check below.
        const QString picked = *item->path;
        q.addUploadFiles({item});
        QTRY_COMPARE(item->status, FileItem::STATUS_FAILED);
        QVERIFY(!item->fileKey);
        QVERIFY(!item->path);
        QVERIFY(item->isFailed());
        QVERIFY(QFile::exists(picked)); // the user's own file stays
        QCOMPARE(q.taskCount(), 0);
        // Later passes do not take it up again.
        const QList<FileItemPtr> more = pictures(1);
        q.addUploadFiles(more);
        // Waits for the new picture to end, so a full pass has gone by before the failed item is
        // looked at again.
        QTRY_VERIFY(allEnded(more));
        QCOMPARE(more[0]->status, FileItem::STATUS_SUCCESS);
        QCOMPARE(item->status, FileItem::STATUS_FAILED);
        QVERIFY(!item->fileKey);
    }

    void unreadablePictureFailsInsteadOfSpinning()
    {
        auto &q = FileUploadProcessor::instance();
        // This file was never made, so reading fails before any upload. The task has to leave the
        // queue with the failure, hence the count of 0.
        auto item = FileItem::local(dir.filePath(QStringLiteral("vanished.png")));
        q.addUploadFiles({item});
        QTRY_COMPARE(item->status, FileItem::STATUS_FAILED);
        QCOMPARE(q.taskCount(), 0);
    }

    void aRemovedWaitingPictureIsDropped()
    {
        auto &q = FileUploadProcessor::instance();
        pics->holdUploads = true;
        // Six fill the places and the seventh waits, so items[6] is the one that can be removed
        // before it starts.
        const QList<FileItemPtr> items = pictures(7);
        q.addUploadFiles(items);
        QTRY_COMPARE(pics->heldCount(), 6);
        q.removeUploadFile(items[6]);
        // The removal takes effect at once, without the event loop: seven tasks become six.
        QCOMPARE(q.taskCount(), 6);
        // Read while the six are still held and not yet counted. The difference of 6 after the
        // release shows that they went through and the removed one did not.
        const int before = pics->uploads;
        pics->release();
        QTRY_COMPARE(q.taskCount(), 0);
        QCOMPARE(pics->uploads - before, 6);
        QCOMPARE(items[6]->status, FileItem::STATUS_NONE);
    }

    void uploadsWithARevokedTokenFail()
    {
        auto &q = FileUploadProcessor::instance();
        // The queue must hold a token before it is revoked. It then has no reason to fetch
        // another, as the clock has not moved, and sends the revoked one; the picture fails.
        nettest::run(q.getUploadToken());
        pics->revokeTokens();
        auto item = FileItem::local(writePicture());
        q.addUploadFiles({item});
        QTRY_COMPARE(item->status, FileItem::STATUS_FAILED);
    }

    void cleanupTestCase()
    {
        picture_host::forget();
        // The source captured this object, so it must be gone before the object is; a later look
        // at the clock would otherwise read freed memory.
        kclock::setSource({});
    }
};

// The class is declared in a .cpp file, so the code moc generates for Q_OBJECT has to be included
// here; without it the program would not link.
KELORA_WIDGET_TEST_MAIN(TestUpload)
#include "tst_upload.moc"
