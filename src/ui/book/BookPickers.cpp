/*
 * Supplies the two choosers of the book editor, one for covers and one for book types. Both fill
 * in the steps of the list sheet: read the local copy, decide whether it is missing or too old,
 * fetch from the server and store the answer with a new stamp. A storage error is only logged, so
 * a fetched list is still shown. The cover sheet packs all its cells into a single row of the
 * list, while the type sheet builds one row for each type. Choices go to the opener's callback.
 */
#include "ui/book/BookPickers.h"

#include "core/functions.h"
#include "core/network/api/BookAPI.h"
#include "database/BookTypeDao.h"
#include "database/KVDao.h"
#include "database/TableAccess.h"
#include "deploy_config.h"
#include "texts/S.h"
#include "ui/base/Overlay.h"
#include "ui/book/BookItems.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/image/UploadImageTipsSheet.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/OptionRows.h"
#include "utils/logger.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr double kCoverRatio = 2.4785714285714286;

// One cell of the cover grid: a picture address, the blank cover or the custom-picture cell.
class CoverCell : public QWidget {
public:
    enum Kind { Address, Blank, Custom };
    CoverCell(Kind kind, const QString &address, std::function<void()> onTap)
        : m_kind(kind), m_address(address), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setObjectName(kind == Blank ? QStringLiteral("coverBlank")
                                    : kind == Custom ? QStringLiteral("coverCustom") : QStringLiteral("coverCell"));
        setAccessibleName(kind == Blank ? S::book_cover_empty() : kind == Custom ? S::upload_image() : address);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme &t = AppTheme::current();
        // The border pen is 2 wide and centred on the path, so 1 pixel falls outside it; the inset
        // keeps that pixel within the widget.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath path;
        path.addRoundedRect(box, 6, 6);
        if (m_kind == Blank) {
            p.fillPath(path, t.cardColor);
            p.setPen(QPen(t.dividerColor, 2));
            p.drawPath(path);
            p.setFont(pixelFont(14, 700));
            p.setPen(t.textMain);
            p.drawText(box, Qt::AlignCenter, S::book_cover_empty());
            return;
        }
        // paintCover draws from a Book, so a temporary one carries just the address. The custom
        // cell takes this way too, with its sample picture.
        Book b;
        b.cover = m_address;
        book_glyphs::paintCover(p, this, box, 6, b);
        if (m_kind == Custom) {
            // Alpha 153 of 255 is 60 percent black, which keeps the white label readable on a
            // bright picture.
            p.fillPath(path, QColor(0, 0, 0, 153));
            p.setFont(pixelFont(14, 700));
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, S::upload_image());
        }
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The release must fall inside the cell, so a press that is dragged off before letting go
        // chooses nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    Kind m_kind;
    QString m_address;
    std::function<void()> m_onTap;
};
} // namespace

// ---- covers

ChooseBookCoverSheet::ChooseBookCoverSheet(std::function<void(const QString &)> onChoose, std::function<void()> onCustom,
                                           QWidget *parent)
    : AbsListSheet<QString>(Fields{std::nullopt, std::nullopt, false}, std::nullopt, parent)
    , m_onChoose(std::move(onChoose))
    , m_onCustom(std::move(onCustom))
{
    setObjectName(QStringLiteral("chooseBookCoverSheet"));
}

QString ChooseBookCoverSheet::customSampleUrl()
{
    return QString::fromUtf8(deploy::kImageHost) + QStringLiteral("custom_book_cover.jpg!headerimages2");
}

QCoro::Task<QList<QString>> ChooseBookCoverSheet::loadFromDB()
{
    QList<QString> list;
    try {
        const std::optional<KeyValue> row = KVDao().findById(DBKVKeys::KEY_BOOK_COVERS);
        if (row && row->value) {
            // With exceptions switched off, broken JSON gives a discarded value that is not an
            // array. The list then stays empty, and needRefresh asks the server again.
            const auto j = nlohmann::ordered_json::parse(row->value->toStdString(), nullptr, false);
            if (j.is_array())
                for (const auto &v : j)
                    if (v.is_string())
                        list << QString::fromStdString(v.get<std::string>());
        }
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("stored covers unreadable: ") + QString::fromUtf8(e.what()));
    }
    co_return list;
}

QCoro::Task<bool> ChooseBookCoverSheet::needRefresh(const QList<QString> &local)
{
    // An empty list asks at once, whatever the stamp says; otherwise the stamp must be older than
    // kRefreshMs, 86400000 ms or 24 hours.
    co_return local.isEmpty() || functions::isExpired(kStampKey, kRefreshMs);
}

QCoro::Task<std::optional<QList<QString>>> ChooseBookCoverSheet::loadFromAPI()
{
    const auto r = co_await BookAPI().coverList();
    if (!r.isSuccess() || !r.data)
        co_return std::nullopt;
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    for (const QString &s : *r.data)
        arr.push_back(s.toStdString());
    // Failing to store costs only the local copy: the covers are still returned, and without a new
    // stamp the old one goes on ageing.
    try {
        KVDao().insertOrReplace(KeyValue(DBKVKeys::KEY_BOOK_COVERS, QString::fromStdString(arr.dump())));
        functions::recordExpire(kStampKey);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("covers not stored: ") + QString::fromUtf8(e.what()));
    }
    co_return *r.data;
}

// One row stands for the whole grid, so the count is 1 however many covers there are. Without
// covers it is 0, and the blank and custom cells are not built either.
int ChooseBookCoverSheet::itemCount() const { return items.isEmpty() ? 0 : 1; }

QWidget *ChooseBookCoverSheet::buildItemAt(int) { return buildItem(QString(), 0); }

void ChooseBookCoverSheet::tapCustom()
{
    QPointer<ChooseBookCoverSheet> self(this);
    UploadImageTipsSheet::show(this, [self] {
        if (!self)
            return;
        // Copied before the sheet is closed, because the member goes with the sheet if closing
        // deletes it. Closing first also means the upload does not start underneath an open
        // chooser.
        auto custom = self->m_onCustom;
        closeOverlayOf(self);
        if (custom)
            custom();
    });
}

QWidget *ChooseBookCoverSheet::buildItem(const QString &, int)
{
    // The whole grid is one row of the list sheet.
    QPointer<ChooseBookCoverSheet> self(this);
    auto *host = new QWidget;
    auto *col = new QVBoxLayout(host);
    col->setContentsMargins(8, 8, 8, 8);
    auto *grid = new BookGrid;
    grid->setObjectName(QStringLiteral("coverGrid"));
    grid->setSpacing(8);
    QList<QWidget *> cells;
    // This cell needs the sheet itself and so checks self. The other cells hold their own copy of
    // the opener's callback and do not depend on it.
    if (m_onCustom)
        cells << new CoverCell(CoverCell::Custom, customSampleUrl(), [self] {
            if (self)
                self->tapCustom();
        });
    auto choose = m_onChoose;
    // The blank cover is reported as "-", so the opener can tell it from a picture address.
    cells << new CoverCell(CoverCell::Blank, QString(), [choose] {
        if (choose)
            choose(QStringLiteral("-"));
    });
    for (const QString &address : items)
        cells << new CoverCell(CoverCell::Address, address, [choose, address] {
            if (choose)
                choose(address);
        });
    grid->setCells(cells, 2, kCoverRatio);
    col->addWidget(grid);
    m_gridHost = grid;
    return host;
}

QList<QWidget *> ChooseBookCoverSheet::cells() const
{
    // Before the grid is built the pointer is null, the cast gives null and the result is an empty
    // list.
    auto *grid = qobject_cast<BookGrid *>(m_gridHost);
    return grid ? grid->cells() : QList<QWidget *>();
}

// ---- types

ChooseBookTypeSheet::ChooseBookTypeSheet(const QString &title, std::function<void(const BookType &)> onChoose,
                                         QWidget *parent)
    : AbsListSheet<BookType>(Fields{title, std::nullopt, false}, std::nullopt, parent)
    , m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("chooseBookTypeSheet"));
}

QCoro::Task<QList<BookType>> ChooseBookTypeSheet::loadFromDB()
{
    QList<BookType> list;
    try {
        list = BookTypeDao().listAll();
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("stored book types unreadable: ") + QString::fromUtf8(e.what()));
    }
    co_return list;
}

QCoro::Task<bool> ChooseBookTypeSheet::needRefresh(const QList<BookType> &local)
{
    co_return local.isEmpty() || functions::isExpired(kStampKey, kRefreshMs);
}

QCoro::Task<std::optional<QList<BookType>>> ChooseBookTypeSheet::loadFromAPI()
{
    const auto r = co_await BookAPI().typeList();
    if (!r.isSuccess() || !r.data)
        co_return std::nullopt;
    try {
        // Deleting and saving form one unit: if saveAll throws, the savepoint is left without
        // release and the old types stay. The stamp comes after release, so it only marks types
        // that were really stored.
        Savepoint sp;
        BookTypeDao dao;
        dao.deleteAll();
        dao.saveAll(*r.data);
        sp.release();
        functions::recordExpire(kStampKey);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("book types not stored: ") + QString::fromUtf8(e.what()));
    }
    co_return *r.data;
}

QWidget *ChooseBookTypeSheet::buildItem(const BookType &item, int)
{
    OptionItem::Options o;
    o.title = item.name.value_or(QString());
    o.subTitle = item.desc.value_or(QString());
    auto choose = m_onChoose;
    // The type is captured by value because the tap comes long after the item reference has ended.
    o.onTap = [choose, item] {
        if (choose)
            choose(item);
    };
    auto *row = new OptionItem(o);
    // A type without a number is named bookType_0, so several such rows would share that name.
    row->setObjectName(QStringLiteral("bookType_") + QString::number(item.type.value_or(0)));
    return row;
}
