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
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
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
QByteArray formatOf(const QByteArray &bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    return QImageReader(&buf).format();
}
} // namespace

class TestUpload : public QObject {
    Q_OBJECT
    nettest::Env env;
    PictureHandlers *pics = nullptr;
    QTemporaryDir dir;
    qint64 nowMs = 1'765'000'000'000;
    int fileNo = 0;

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
        kclock::setSource([this] { return nowMs; });
        QVERIFY(env.setUp());
        env.loginNewUser();
        pics = new PictureHandlers(env.server);
        QVERIFY(picture_host::start(*pics, dir.filePath(QStringLiteral("netcache"))));
    }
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
        QCOMPARE(QImage::fromData(*out).size(), QSize(300, 200)); // full size, no scaling
        // Data that is no picture gives nothing, also behind a picture's signature.
        QVERIFY(!ImageFileProcess::compressForDesktop("not a picture"));
        QVERIFY(!ImageFileProcess::compressForDesktop(png.left(40)));
        if (QImageWriter::supportedImageFormats().contains("webp")) {
            const QByteArray webp = encoded(picture(40, 40), "webp");
            QCOMPARE(ImageFileProcess::compressForDesktop(webp), std::optional<QByteArray>(webp));
        }
    }

    // A picked file that is not a picture, is too large or is a link is refused before any
    // upload, with a message; the item fails, so its panel does not count it as ready.
    void pickedFilesThatAreNoPictureAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString notPicture = ImageRefused::notAPicture().message();
        QTest::newRow("text named .jpg") << "text" << notPicture;
        QTest::newRow("random bytes") << "random" << notPicture;
        QTest::newRow("cut picture") << "cut" << notPicture;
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
        if (kind == QLatin1String("text") || kind == QLatin1String("random") || kind == QLatin1String("cut")
            || kind == QLatin1String("huge")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("text"))
                f.write("a note, not a picture\n");
            else if (kind == QLatin1String("random")) {
                QByteArray junk(256 * 1024, Qt::Uninitialized);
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
                target = dir.filePath(QStringLiteral("secret%1.txt").arg(fileNo));
                QFile t(target);
                QVERIFY(t.open(QIODevice::WriteOnly));
                t.write("token=abc\n");
            }
            QVERIFY(QFile::link(target, path));
        }
        const int uploadsBefore = pics->uploads + pics->refused;
        const qsizetype preparedBefore = QDir(ImageFileProcess::tempDir()).entryList(QDir::Files).size();
        auto item = FileItem::local(path);
        FileUploadProcessor::instance().addUploadFiles({item});
        QTRY_COMPARE(item->status, FileItem::STATUS_FAILED);
        QVERIFY(!item->fileKey);
        QVERIFY(item->isFailed());
        QCOMPARE(pics->uploads + pics->refused, uploadsBefore); // nothing went out
        QCOMPARE(env.toasts, QStringList{message});
        QCOMPARE(FileUploadProcessor::instance().taskCount(), 0);
        // The panel holding it is not ready, so the editors refuse to save.
        ImagePanelWidget panel({item});
        QVERIFY(!panel.isImagePrepared());
        QVERIFY(panel.getImageKeys().value_or(QStringList()).isEmpty());
        // Nothing was left behind in the upload folder.
        QCOMPARE(QDir(ImageFileProcess::tempDir()).entryList(QDir::Files).size(), preparedBefore);
    }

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
        QCOMPARE(QFileInfo(*path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        QFile f(*path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(formatOf(f.readAll()), QByteArray("jpeg"));
        QFile::remove(*path);
        // A file that is gone is an error for the caller.
        auto gone = FileItem::local(dir.filePath(QStringLiteral("missing.png")));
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
        const int tokensBefore = pics->tokenRequests;
        pics->holdUploads = true;
        const QList<FileItemPtr> items = pictures(8);
        QVERIFY(q.addUploadFiles(items));
        QTRY_COMPARE(pics->heldCount(), 6);
        QTest::qWait(100);
        QCOMPARE(pics->heldCount(), 6);
        QCOMPARE(items[6]->status, FileItem::STATUS_NONE);
        QCOMPARE(items[7]->status, FileItem::STATUS_NONE);
        pics->release();
        QTRY_VERIFY(allEnded(items));
        // The temporary copies go once each picture is in the image cache.
        QTRY_VERIFY(std::none_of(items.begin(), items.end(), [](const FileItemPtr &i) { return i->path.has_value(); }));
        QCOMPARE(pics->tokenRequests - tokensBefore, 1);
        QCOMPARE(pics->maxConcurrent, 6);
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
        QTest::qWait(50);
        QCOMPARE(items[0]->status, FileItem::STATUS_NONE);
        QCOMPARE(q.taskCount(), 2);
        QVERIFY(!q.hasUploadToken());
        // The next pass (more pictures) takes them along.
        pics->failTokens = false;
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
        QTRY_VERIFY(allEnded(more));
        QCOMPARE(more[0]->status, FileItem::STATUS_SUCCESS);
        QCOMPARE(item->status, FileItem::STATUS_FAILED);
        QVERIFY(!item->fileKey);
    }

    void unreadablePictureFailsInsteadOfSpinning()
    {
        auto &q = FileUploadProcessor::instance();
        auto item = FileItem::local(dir.filePath(QStringLiteral("vanished.png")));
        q.addUploadFiles({item});
        QTRY_COMPARE(item->status, FileItem::STATUS_FAILED);
        QCOMPARE(q.taskCount(), 0);
    }

    void aRemovedWaitingPictureIsDropped()
    {
        auto &q = FileUploadProcessor::instance();
        pics->holdUploads = true;
        const QList<FileItemPtr> items = pictures(7);
        q.addUploadFiles(items);
        QTRY_COMPARE(pics->heldCount(), 6);
        q.removeUploadFile(items[6]);
        QCOMPARE(q.taskCount(), 6);
        const int before = pics->uploads;
        pics->release();
        QTRY_COMPARE(q.taskCount(), 0);
        QCOMPARE(pics->uploads - before, 6);
        QCOMPARE(items[6]->status, FileItem::STATUS_NONE);
    }

    void uploadsWithARevokedTokenFail()
    {
        auto &q = FileUploadProcessor::instance();
        nettest::run(q.getUploadToken());
        pics->revokeTokens();
        auto item = FileItem::local(writePicture());
        q.addUploadFiles({item});
        QTRY_COMPARE(item->status, FileItem::STATUS_FAILED);
    }

    void cleanupTestCase()
    {
        picture_host::forget();
        kclock::setSource({});
    }
};

KELORA_WIDGET_TEST_MAIN(TestUpload)
#include "tst_upload.moc"
