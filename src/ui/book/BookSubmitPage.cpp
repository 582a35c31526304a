/*
 * Edits a book or creates one, depending on whether the constructor was given a book. The rows
 * open choosers whose callbacks go through setType, setStartDay and setCover, and buildRequest
 * later gathers the form into the request. A picture of the user's own is cropped, uploaded and
 * cached before its address becomes the cover. Saving runs from _onSave, which checks the name and
 * sets the loading state, to _save, which sends the request, updates the shared book, the local
 * table and the current book, and then closes the page. Both coroutines expect that the page may
 * disappear while they wait.
 */
#include "ui/book/BookSubmitPage.h"

#include "book/BookManager.h"
#include "core/Configs.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/ObjectUpload.h"
#include "core/network/api/CommonAPI.h"
#include "core/network/api/BookAPI.h"
#include "database/BookDao.h"
#include "texts/S.h"
#include "ui/asset/submit/ChooseAssetTypeSheet.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/book/BookPickers.h"
#include "ui/common/PlainLabel.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/image/FilePickers.h"
#include "ui/image/FileUploadProcessor.h"
#include "ui/image/ImageCropPage.h"
#include "ui/image/ImagePanelWidget.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QCoroTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QLabel *valueLabel(const QString &objectName)
{
    auto *l = plainLabel();
    l->setObjectName(objectName);
    l->setFont(pixelFont(14));
    return l;
}

void paintLabel(QLabel *l, const QString &text, const QColor &color)
{
    l->setText(text);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
}

// The cover preview: taps run the cover chooser.
class PreviewTap : public QObject {
public:
    // Being a child of the target, the filter is destroyed with it and needs no other owner.
    PreviewTap(QWidget *target, std::function<void()> onTap) : QObject(target), m_onTap(std::move(onTap))
    {
        target->installEventFilter(this);
        target->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton && m_onTap)
            m_onTap();
        // The event is passed on, so the preview still handles its own mouse input.
        return false;
    }

private:
    std::function<void()> m_onTap;
};
} // namespace

BookSubmitPage::BookSubmitPage(std::shared_ptr<Book> book, QWidget *parent) : BasePage(parent), m_book(std::move(book))
{
    setObjectName(QStringLiteral("bookSubmitPage"));
    const Theme &t = AppTheme::current();
    QPointer<BookSubmitPage> self(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    KLAppBar::Options bar;
    bar.title = m_book ? S::title_book_edit() : S::title_book_new();
    bar.scrollToTopTarget = scroll;
    col->addWidget(new KLAppBar(bar, this));
    col->addWidget(scroll, 1);

    auto *inner = new QWidget;
    auto *c = new QVBoxLayout(inner);
    m_form = c;
    const int side = Configs::isIpad ? 24 : 16;
    c->setContentsMargins(side, 12, side, 24);
    c->setSpacing(0);
    // The header in preview form: the cover alone at the header's ratio.
    const std::optional<QString> cover = m_book && m_book->cover && !m_book->cover->isEmpty()
        ? m_book->cover
        : std::optional<QString>(Book::defaultCoverUrl());
    m_preview = new MainHeaderWidget(nullptr, cover, true);
    m_preview->setObjectName(QStringLiteral("coverPreview"));
    new PreviewTap(m_preview, [self] {
        if (self)
            self->_startChooseCover();
    });
    c->addWidget(m_preview);
    c->addSpacing(16);

    OptionItem::Options coverRow;
    coverRow.title = S::book_item_cover();
    coverRow.subTitle = S::book_item_cover_hint();
    coverRow.trailingText = QStringLiteral("›");
    coverRow.onTap = [self] {
        if (self)
            self->_startChooseCover();
    };
    auto *coverItem = new OptionItem(coverRow);
    coverItem->setObjectName(QStringLiteral("coverRow"));
    c->addWidget(coverItem);

    // The type can be chosen only for a new book. When editing, m_typeValue stays null, which is
    // why updateRows tests it.
    if (!m_book) {
        OptionItem::Options typeRow;
        typeRow.title = S::str_type();
        typeRow.subTitle = S::book_type_hint();
        m_typeValue = valueLabel(QStringLiteral("typeValue"));
        typeRow.trailingWidget = m_typeValue;
        typeRow.onTap = [self] {
            if (self)
                self->_chooseType();
        };
        auto *typeItem = new OptionItem(typeRow);
        typeItem->setObjectName(QStringLiteral("typeRow"));
        c->addWidget(typeItem);
    }

    OptionEditItem::Options nameRow;
    nameRow.title = S::common_name();
    nameRow.hintText = S::common_click_to_input();
    // The same limit is checked again in _onSave; change both together.
    nameRow.lengthLimit = 20;
    m_name = new OptionEditItem(nameRow);
    m_name->setObjectName(QStringLiteral("nameRow"));
    if (m_book)
        m_name->field()->setText(m_book->name.value_or(QString()));
    connect(m_name->field(), &QLineEdit::returnPressed, this, [self] {
        if (self)
            self->nameField()->clearFocus();
    });
    c->addWidget(m_name);

    OptionItem::Options dayRow;
    dayRow.title = S::book_range_title();
    dayRow.subTitle = S::book_range_hint();
    m_dayValue = valueLabel(QStringLiteral("startDayValue"));
    dayRow.trailingWidget = m_dayValue;
    dayRow.lastInGroup = true;
    dayRow.onTap = [self] {
        if (self)
            self->_chooseStartDate();
    };
    auto *dayItem = new OptionItem(dayRow);
    dayItem->setObjectName(QStringLiteral("startDayRow"));
    c->addWidget(dayItem);
    c->addSpacing(12);

    ProcessButton::Options save;
    save.text = S::common_save();
    save.onPressed = [self] {
        if (self)
            self->_onSave();
    };
    save.roundCorner = 8;
    m_save = new ProcessButton(save);
    m_save->setObjectName(QStringLiteral("bookSaveButton"));
    c->addWidget(m_save);
    c->addStretch(1);
    scroll->setWidget(inner);

    // A start day of -1 marks a year-counted book, which the day row cannot express. Its range is
    // kept word for word, so saving a new name alone does not turn it into a month-counted book.
    if (m_book && m_book->config) {
        m_startDay = int(m_book->config->startDay);
        if (m_startDay == -1)
            m_keptRange = m_book->config->range;
    }
    Q_UNUSED(t);
    // The values are handed theme colours: they are painted again when the theme changes.
    AppTheme::follow(this, [this](const Theme &) { updateRows(); });
}

void BookSubmitPage::resizeEvent(QResizeEvent *e)
{
    BasePage::resizeEvent(e);
    // Once the page is wider than the form limit plus its normal margins, the spare width is split
    // between both sides and the form stays centred. Below that the normal margin of 16 or 24
    // holds.
    const int side = qMax(Configs::isIpad ? 24 : 16, (width() - kMaxFormWidth) / 2);
    m_form->setContentsMargins(side, 12, side, 24);
}

QLineEdit *BookSubmitPage::nameField() const { return m_name->field(); }

QString BookSubmitPage::cover() const { return m_preview->cover().value_or(QString()); }

void BookSubmitPage::updateRows()
{
    const Theme &t = AppTheme::current();
    if (m_typeValue) {
        if (m_type)
            paintLabel(m_typeValue, m_type->name.value_or(QString()), t.secondary);
        else
            paintLabel(m_typeValue, S::common_to_select(), t.hintColor);
    }
    // A year-counted book shows its months from day 1, as the home page counts them.
    const int day = m_startDay < 1 ? 1 : m_startDay;
    paintLabel(m_dayValue, date_utils::twoDigits(day) + S::date_prefix(), t.secondary);
    m_save->setLoading(m_loading);
}

std::optional<QString> BookSubmitPage::rangeValue() const
{
    // The kept range wins over m_startDay, which is still -1 in that case; setStartDay clears it.
    if (m_keptRange)
        return m_keptRange;
    return BookConfig::buildRangeValue(m_startDay);
}

nlohmann::ordered_json BookSubmitPage::buildRequest(const QString &name) const
{
    nlohmann::ordered_json m = nlohmann::ordered_json::object();
    m["name"] = name.toStdString();
    const std::optional<QString> c = m_preview->cover();
    // A missing cover is sent as an explicit null, as is a missing range further down. Type and
    // bookid are left out instead when there is none, so the request for a new book carries no
    // bookid.
    if (c)
        m["cover"] = c->toStdString();
    else
        m["cover"] = nullptr;
    if (m_type && m_type->type)
        m["type"] = *m_type->type;
    if (m_book && m_book->bookid)
        m["bookid"] = *m_book->bookid;
    const std::optional<QString> range = rangeValue();
    if (range)
        m["range"] = range->toStdString();
    else
        m["range"] = nullptr;
    return m;
}

void BookSubmitPage::setStartDay(int day)
{
    // Days are held to 1 through 28, which every month has: 0 becomes 1 and 31 becomes 28.
    m_startDay = qBound(1, day, 28);
    // Picking a day replaces a year-counted range; if it were kept, rangeValue would go on sending
    // the old one.
    m_keptRange.reset();
    updateRows();
}

void BookSubmitPage::setCover(const QString &cover) { m_preview->setCover(cover); }

void BookSubmitPage::setType(const BookType &type)
{
    m_type = type;
    updateRows();
}

void BookSubmitPage::_chooseType()
{
    nameField()->clearFocus();
    QPointer<BookSubmitPage> self(this);
    // The callback is made before the sheet exists, so it captures this shared holder, which is
    // filled in afterwards. The QPointer inside turns null if the sheet is deleted first, and then
    // there is nothing to close.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new ChooseBookTypeSheet(S::title_book_select_type(), [self, sheetRef](const BookType &type) {
        if (*sheetRef)
            closeOverlayOf(*sheetRef);
        if (self)
            self->setType(type);
    });
    *sheetRef = sheet;
    base::showSheet(this, sheet);
}

void BookSubmitPage::_chooseStartDate()
{
    QPointer<BookSubmitPage> self(this);
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    // A year-counted book has no start day to show, so the chooser opens at day 1. Its upper end
    // of 28 matches the bound in setStartDay.
    auto *sheet = new ChooseDateSheet(
        [self, sheetRef](int day) {
            if (*sheetRef)
                closeOverlayOf(*sheetRef);
            if (self)
                self->setStartDay(day);
        },
        S::book_range_title(), m_startDay < 1 ? 1 : m_startDay, 28, this);
    *sheetRef = sheet;
    base::showSheet(this, sheet);
}

void BookSubmitPage::_startChooseCover()
{
    QPointer<BookSubmitPage> self(this);
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    // Only the first callback has to close the sheet. For the second, tapCustom has already closed
    // it before the picture picker opens.
    auto *sheet = new ChooseBookCoverSheet(
        [self, sheetRef](const QString &cover) {
            if (*sheetRef)
                closeOverlayOf(*sheetRef);
            if (self)
                self->setCover(cover);
        },
        [self] {
            if (self)
                self->_startChooseImage();
        });
    *sheetRef = sheet;
    base::showSheet(this, sheet, true);
}

void BookSubmitPage::_startChooseImage()
{
    std::optional<QStringList> picked = file_pickers::chooseImages(this);
    // No value means that the picker failed, while an empty list below means that nothing was
    // picked and ends quietly.
    if (!picked) {
        logger::w(QStringLiteral("picture picker failed"));
        permission_helper::onNoImagePermission(this);
        return;
    }
    if (picked->isEmpty())
        return;
    async::startDetached(_processImage(picked->first()), "book cover");
}

// The path is taken by value because the coroutine outlives the caller's list. After each wait
// self is tested again before the page is used.
QCoro::Task<> BookSubmitPage::_processImage(QString path)
{
    QPointer<BookSubmitPage> self(this);
    // Shared with the dialog's callback, which may run at any wait below. Dismissing the dialog
    // only hides it: the flag is read at the end and does not stop the upload.
    auto dismissed = std::make_shared<bool>(false);
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, true, [dismissed] { *dismissed = true; });
    try {
        // The crop page answers through a callback; wait for it on a small event.
        struct CropWait {
            bool done = false;
            std::optional<QString> result;
        };
        // Shared because the crop page may still answer after this coroutine has stopped waiting.
        auto wait = std::make_shared<CropWait>();
        ImageCropPage::open(this, path, kCoverWidth, kCoverHeight, [wait](std::optional<QString> r) {
            wait->result = std::move(r);
            wait->done = true;
        });
        // Looks every 50 ms for the answer. Testing self ends the loop when the page is gone,
        // since the answer might then never come.
        while (!wait->done && self)
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        // A finished crop without a result skips the upload and leaves the present cover as it is.
        if (self && wait->result) {
            const QString cropped = *wait->result;
            const QString uid = session_hooks::userIdOrEmpty();
            const auto token = co_await CommonAPI().getUploadToken(uid, 2);
            if (self && token.isSuccess() && token.data && !token.data->isEmpty()) {
                const std::optional<QString> key = functions::getUploadFileKey(2);
                logger::d(QStringLiteral("=========imageKey ") + key.value_or(QString()));
                // Stays empty both when no key could be made and when the upload fails, so one
                // test covers the two cases.
                std::optional<QString> stored;
                if (key)
                    stored = co_await object_upload::uploadFile(cropped, *key, *token.data, [](double f) {
                        logger::d(QStringLiteral("===========上传进度 ") + QString::number(f));
                    });
                if (!stored)
                    logger::w(QStringLiteral("发生错误: upload failed"));
                if (self && stored) {
                    const QString url = Book::buildCoverImageUrl(*stored);
                    // The picture goes into the cache under its address, so nothing downloads it again.
                    co_await LocalFileCacheManager::cacheImage(cropped, url);
                    // Set only after caching, so the preview can find the picture locally; the
                    // page is tested again because caching was another wait.
                    if (self)
                        self->setCover(url);
                }
            }
            // The cropped file is the source for both the upload and the cache, so it can be
            // removed only after them. A refused token or a failed upload also arrives here.
            QFile::remove(cropped);
        }
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("book cover failed: ") + QString::fromUtf8(e.what()));
    }
    // The dialog may have been dismissed by the user or destroyed with its parent, so both are
    // ruled out first.
    if (!*dismissed && loading)
        loading->dismiss();
    // Sent after success, failure and a cancelled crop alike, as long as the page exists; it does
    // not mean that the cover changed.
    if (self)
        emit self->coverChainFinished();
}

void BookSubmitPage::_onSave()
{
    // A tap during a running save is ignored, so one form cannot be sent twice at once.
    if (m_loading)
        return;
    const QString name = nameField()->text().trimmed();
    if (name.isEmpty()) {
        nameField()->setFocus();
        functions::toast(QStringLiteral("请输入账本名称"));
        return;
    }
    // QString counts UTF-16 units: 20 common Chinese characters pass, but an emoji outside the
    // basic plane counts as 2, so 11 of them make 22 and are refused.
    if (name.size() > 20) {
        nameField()->setFocus();
        functions::toast(QStringLiteral("名称不能超过20个字符"));
        return;
    }
    // Set before the coroutine starts, so the guard above already holds when its request goes out.
    m_loading = true;
    updateRows();
    async::startDetached(_save(), "book save");
}

QCoro::Task<> BookSubmitPage::_save()
{
    QPointer<BookSubmitPage> self(this);
    // The request and the range are both taken before the wait. The user can still change the form
    // meanwhile, and what follows must match what was sent.
    const nlohmann::ordered_json map = buildRequest(nameField()->text().trimmed());
    const std::optional<QString> sentRange = rangeValue();
    // Kept apart from the page: the opener shares this book and still sees the change when the
    // user has left the editor meanwhile.
    const std::shared_ptr<Book> edited = m_book;
    APIResult<Book> r = co_await async::awaitLogged(BookAPI().submit(session_hooks::userIdOrEmpty(), map), {},
                                                    QStringLiteral("book save failed: "));
    // Loading ends before the result is examined, so after a failed save the page stays open with
    // its input and can be saved again.
    if (self) {
        m_loading = false;
        updateRows();
    }
    if (!r.isSuccess() || !r.data)
        co_return;
    // The server has saved the book: this device follows whether or not the page is still open.
    Book saved = *r.data;
    // The server may answer without the configuration; what was sent is what holds.
    if (!saved.config && sentRange)
        saved.config = BookConfig(sentRange);
    std::optional<QString> previousRange;
    if (edited) {
        // Read before the configuration is overwritten below; afterwards both ranges would be
        // equal and book.rangechanged would not be sent. A new book has no earlier range.
        previousRange = edited->config ? edited->config->range : std::nullopt;
        // Only the name, cover and configuration are copied, so the other fields of the shared
        // book keep their values.
        edited->name = saved.name;
        edited->cover = saved.cover;
        BookConfig config;
        config.setRangeValue(sentRange);
        edited->config = config;
    }
    try {
        // Stored before the event goes out, so a listener that reads the local table finds the new
        // row. A storage error is logged and the remaining steps still run.
        BookDao().insertOrReplace(saved);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("saved book not stored: ") + QString::fromUtf8(e.what()));
    }
    EventBus &bus = EventBus::instance();
    bus.sendEvent(events::kBookRefreshLocal, QVariantList{QVariant(saved.visible.value_or(1))});
    BookManager &bm = BookManager::instance();
    const qint64 current = bm.currentBook ? bm.currentBook->bookid.value_or(-1) : -1;
    // The two defaults differ on purpose: a saved book without an id becomes -2 and cannot match
    // -1, which stands for the local default book or for no current book.
    if (saved.bookid.value_or(-2) == current) {
        // The manager is updated first, so listeners of the events below already find the new
        // values there.
        bm.updateCurrentBook(saved);
        bus.sendEvent(QStringLiteral("book.submit"), QVariant::fromValue(saved));
        // Sent only when the counting range really differs: renaming a book and leaving its day
        // alone sends book.submit but not this event.
        if (sentRange != previousRange)
            bus.sendEvent(QStringLiteral("book.rangechanged"));
    }
    if (!self)
        co_return;
    // The signal goes out before the page is popped, while the sender is still there.
    emit self->saved();
    base::popPage(self);
}
