/*
 * Provides the sheets used while adding an asset: choosing its type, its bank and a day of the
 * month. The type and bank sheets supply the loading hooks of AbsListSheet: stored rows, a test
 * whether they are due, and a download that replaces them. Choosing a type either calls back at
 * once or first opens the bank sheet, whose choice is passed back together with the type. The bank
 * sheet also searches the stored banks with a short delay, and request ids discard searches that a
 * newer one has overtaken. The day sheet is a plain grid of cells that needs no loading.
 */
#include "ui/asset/submit/ChooseAssetTypeSheet.h"

#include "utils/Clock.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "core/network/api/AssetAPI.h"
#include "database/AssetTypeDao.h"
#include "database/BankDao.h"
#include "deploy_config.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/asset/widget/AssetViews.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/base/WebPage.h"
#include "ui/common/PlainLabel.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/Tappable.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "utils/logger.h"

#include <QCoroTimer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// 12 hours in milliseconds, shared by the asset types and the banks.
constexpr qint64 kListIntervalMs = 43200000;

// A tappable row: icon, title, optional second line.
class IconRow : public QWidget {
public:
    // A heading has no icon and no hand cursor, and it ignores taps even if a callback is passed.
    IconRow(const QString &icon, const QString &localIcon, const QString &title, const QString &second,
            std::function<void()> onTap, bool heading = false)
        : m_title(title), m_onTap(std::move(onTap)), m_heading(heading)
    {
        setAccessibleName(title);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, heading ? 14 : 10, 16, heading ? 6 : 10);
        row->setSpacing(12);
        if (!heading) {
            row->addWidget(new AssetIconWidget(icon, localIcon));
            setCursor(Qt::PointingHandCursor);
        }
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        auto *name =
            new StyledLabel(title, heading ? StyledLabel::Role([](const Theme &t) {
                                return t.bodySmall.withSize(13).withWeight(700).withColor(t.textSubtitle);
                            })
                                           : StyledLabel::Role(roles::bodyMedium));
        col->addWidget(name);
        if (!second.isEmpty())
            col->addWidget(new StyledLabel(
                second, [](const Theme &t) { return t.bodySmall.withColor(t.textSubtitle); }));
        row->addLayout(col, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Reacts to the release and only inside the row, so a press can be cancelled by sliding
        // off before letting go.
        if (!m_heading && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    QString m_title;
    std::function<void()> m_onTap;
    bool m_heading;
};

// A centred small text that reacts to taps.
class TapLabel : public Tappable<StyledLabel, false> {
public:
    TapLabel(const QString &html, std::function<void()> onTap)
        : Tappable(std::move(onTap), html,
                   [](const Theme &t) { return t.bodySmall.withColor(t.textSubtitle); })
    {
        // The texts passed in carry markup such as underlining, so the format is set rather than
        // detected.
        setTextFormat(Qt::RichText);
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Keeps the label from handling the mouse itself for links or text selection; the tap
        // belongs to Tappable.
        setTextInteractionFlags(Qt::NoTextInteraction);
    }
};

} // namespace

// ---- type sheet

ChooseAssetTypeSheet::ChooseAssetTypeSheet(OnChoose onChoose, const QString &title, QWidget *parent)
    : AbsListSheet<AssetTypeWrapper>(Fields{title, std::nullopt, false}, std::nullopt, parent)
    , m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("chooseAssetTypeSheet"));
}

// Types with stype 12 or 21 go on to the bank sheet. Any other value, and an unset one, which
// counts as 0, is chosen directly.
bool ChooseAssetTypeSheet::needBank(const AssetType &type)
{
    const qint64 s = type.stype.value_or(0);
    return s == 12 || s == 21;
}

QCoro::Task<QList<AssetTypeWrapper>> ChooseAssetTypeSheet::loadFromDB() { co_return AssetTypeDao().listAll(); }

// Logged out, no request is made. Otherwise an empty table is always due, whatever its time stamp
// says.
QCoro::Task<bool> ChooseAssetTypeSheet::needRefresh(const QList<AssetTypeWrapper> &local)
{
    if (!home_hooks::isLoggedIn())
        co_return false;
    co_return local.isEmpty() || functions::isExpired(QStringLiteral("time_refresh_assettypev3"), kListIntervalMs);
}

QCoro::Task<std::optional<QList<AssetTypeWrapper>>> ChooseAssetTypeSheet::loadFromAPI()
{
    const auto r = co_await AssetAPI().typeList();
    // On failure the stored types and their time stamp stay untouched, so the next opening may try
    // again.
    if (!r.isSuccess() || !r.data)
        co_return std::nullopt;
    functions::recordExpire(QStringLiteral("time_refresh_assettypev3"));
    try {
        const AssetTypeDao dao;
        // The table is emptied first, so types the server no longer sends disappear here too.
        dao.deleteAll();
        dao.saveAll(*r.data);
    } catch (const std::exception &e) {
        // A storage error is only logged; the downloaded types are still returned for display.
        logger::w(QStringLiteral("asset types not stored: ") + QString::fromUtf8(e.what()));
    }
    co_return *r.data;
}

// Puts the installment row under the base title. It is part of the title and not an item, so it is
// absent from the loaded list and does not go through chooseType().
QWidget *ChooseAssetTypeSheet::buildTitle(const QString &title, const std::optional<QString> &subtitle)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(ListSheetBase::buildTitle(title, subtitle));
    QPointer<ChooseAssetTypeSheet> self(this);
    col->addWidget(new IconRow(QString(), QStringLiteral("assets/icons/ic_asset_installment.png"),
                               S::installment_submit_title(), QString(), [self] {
                                   if (self)
                                       base::gotoPage(self, home_hooks::makePage(QStringLiteral("installment_submit"),
                                                                                 S::installment_submit_title()));
                               }));
    return box;
}

QWidget *ChooseAssetTypeSheet::buildItem(const AssetTypeWrapper &item, int)
{
    // An entry without a type is a group heading and carries only a name.
    if (!item.type)
        return new IconRow(QString(), QString(), item.name.value_or(QString()), QString(), {}, true);
    // Copied because the tap comes long after this call, when the item reference may no longer be
    // valid.
    const AssetType type = *item.type;
    QPointer<ChooseAssetTypeSheet> self(this);
    return new IconRow(type.icon.value_or(QString()), QString(), type.name.value_or(item.name.value_or(QString())),
                       QString(), [self, type] {
                           if (self)
                               self->chooseType(type);
                       });
}

// Reports the choice through m_onChoose, with no bank for types that need none. Nothing here
// closes the type sheet; the callback receives a pointer to it and decides.
void ChooseAssetTypeSheet::chooseType(const AssetType &type)
{
    if (!needBank(type)) {
        if (m_onChoose)
            m_onChoose(this, type, std::nullopt);
        return;
    }
    QPointer<ChooseAssetTypeSheet> self(this);
    // The type travels in the closure, so the bank callback can deliver both values. If the type
    // sheet is gone by then, the choice is dropped.
    auto *banks = new ChooseBankSheet([self, type](const Bank &bank) {
        if (!self)
            return;
        if (self->m_onChoose)
            self->m_onChoose(self, type, bank);
    });
    // The bank sheet closes first, then the type sheet's callback runs.
    base::showSheet(this, banks, true);
}

// ---- search field

SearchBankInputWidget::SearchBankInputWidget(std::function<void(const QString &)> onChanged, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // The left margin of 44 leaves room for the magnifier, which paintEvent() draws up to x = 36.
    row->setContentsMargins(44, 6, 16, 8);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("searchBankInput"));
    m_field->setPlaceholderText(S::common_search());
    m_field->setMaxLength(24);
    m_field->setFrame(false);
    m_field->setFont(pixelFont(15));
    QPalette pal = m_field->palette();
    pal.setColor(QPalette::Text, AppTheme::current().secondary);
    pal.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(pal);
    // The underline is drawn by this widget but depends on the focus of the field, so the field's
    // focus events are watched.
    m_field->installEventFilter(this);
    row->addWidget(m_field);
    connect(m_field, &QLineEdit::textChanged, this, [onChanged](const QString &s) {
        if (onChanged)
            onChanged(s);
    });
}

bool SearchBankInputWidget::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_field && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        update();
    // The event is not swallowed; the field still gets its focus change.
    return QWidget::eventFilter(o, e);
}

void SearchBankInputWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.hintColor, 1.8));
    p.setBrush(Qt::NoBrush);
    // The margins are 6 above and 8 below the field, so its middle lies 1 px above the middle of
    // the widget. At a height of 50 the circle is centred at y = 24.
    const QPointF c(26, height() / 2.0 - 1);
    p.drawEllipse(c, 7, 7);
    p.drawLine(c + QPointF(5, 5), c + QPointF(10, 10));
    const bool focus = m_field->hasFocus();
    // The line is thicker and in the accent colour while the field has the focus.
    p.setPen(QPen(focus ? t.secondary : t.dividerColor, focus ? 1 : 0.5));
    p.drawLine(QPointF(16, height() - 1), QPointF(width() - 16, height() - 1));
}

// ---- bank sheet

ChooseBankSheet::ChooseBankSheet(std::function<void(const Bank &)> onChoose, QWidget *parent)
    : AbsListSheet<std::optional<Bank>>(Fields{QString(), std::nullopt, false}, std::nullopt, parent)
    , m_onChoose(std::move(onChoose))
    , m_requestId(kclock::nowMs())
{
    setObjectName(QStringLiteral("chooseBankSheet"));
}

// Turns banks into filled optionals. The empty optional is reserved for the feedback row, which
// onGetData() adds.
QList<std::optional<Bank>> ChooseBankSheet::wrap(const QList<Bank> &banks)
{
    QList<std::optional<Bank>> out;
    out.reserve(banks.size());
    for (const Bank &b : banks)
        out.append(b);
    return out;
}

QCoro::Task<QList<std::optional<Bank>>> ChooseBankSheet::loadFromDB()
{
    // The full list is kept so that clearing the search can restore it without another read.
    m_all = BankDao().listAll();
    co_return wrap(m_all);
}

// Loaded lists that reach the sheet and search results alike get the feedback row here. Empty
// entries are removed before one is appended, so a list that already went through does not end up
// with two. A search without hits shows the feedback row alone.
void ChooseBankSheet::onGetData(const std::optional<QList<std::optional<Bank>>> &list)
{
    // No list at all is passed on unchanged, so that the base class can tell it from an empty one.
    if (!list) {
        AbsListSheet<std::optional<Bank>>::onGetData(list);
        return;
    }
    QList<std::optional<Bank>> shown;
    for (const auto &b : *list)
        if (b)
            shown.append(b);
    shown.append(std::nullopt);  // the feedback row
    AbsListSheet<std::optional<Bank>>::onGetData(shown);
}

QCoro::Task<bool> ChooseBankSheet::needRefresh(const QList<std::optional<Bank>> &)
{
    if (!home_hooks::isLoggedIn())
        co_return false;
    co_return items.isEmpty() || functions::isExpired(QStringLiteral("time_last_refresh_banks4"), kListIntervalMs);
}

QCoro::Task<std::optional<QList<std::optional<Bank>>>> ChooseBankSheet::loadFromAPI()
{
    QPointer<ChooseBankSheet> self(this);
    const auto r = co_await AssetAPI().bankList();
    if (!r.isSuccess() || !r.data)
        co_return std::nullopt;
    functions::recordExpire(QStringLiteral("time_last_refresh_banks4"));
    try {
        const BankDao dao;
        // Replaces the whole table, so banks missing from the answer are removed.
        dao.deleteAll();
        dao.saveAll(*r.data);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("banks not stored: ") + QString::fromUtf8(e.what()));
    }
    // The sheet may have been closed during the request. The banks are stored either way; only the
    // copy for the search needs the sheet.
    if (self)
        self->m_all = *r.data;
    co_return wrap(*r.data);
}

QWidget *ChooseBankSheet::buildTitle(const QString &, const std::optional<QString> &subtitle)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The title passed in is ignored, which is why the constructor can hand an empty one to the
    // base class.
    col->addWidget(ListSheetBase::buildTitle(S::title_choose_bank(), subtitle));
    QPointer<ChooseBankSheet> self(this);
    m_search = new SearchBankInputWidget([self](const QString &s) {
        if (self)
            self->_onSearchInputChanged(s);
    });
    col->addWidget(m_search);
    return box;
}

void ChooseBankSheet::_onSearchInputChanged(const QString &text)
{
    const QString key = text.trimmed();
    // Blank input, spaces included, brings back the full list at once from memory, without the
    // delay of a search.
    if (key.isEmpty()) {
        onGetData(wrap(m_all));
        logger::d(QStringLiteral("========输入空白 ") + QString::number(m_all.size()));
        return;
    }
    m_requestId = kclock::nowMs();
    // Two keys typed within one millisecond still make the older search stale.
    static qint64 lastId = 0;
    // lastId is shared by all bank sheets and only grows. If it is 5000 and the clock still reads
    // 5000, the new id becomes 5001; a clock that was set back is handled the same way.
    if (m_requestId <= lastId)
        m_requestId = lastId + 1;
    lastId = m_requestId;
    async::startDetached(_search(key, m_requestId), "bank search");
}

// Text and id are taken by value, because the coroutine goes on after the caller's strings are
// gone.
QCoro::Task<> ChooseBankSheet::_search(QString text, qint64 id)
{
    QPointer<ChooseBankSheet> self(this);
    QTimer timer;
    timer.setSingleShot(true);
    // Waits 300 ms so that fast typing causes one database search and not one per key.
    timer.start(300);
    co_await timer;
    // Suppose "a" gets id 5000 and "ab" follows 200 ms later with id 5200. The first search wakes
    // at 5300, finds 5200 in m_requestId and stops, and only the second reads the database.
    if (!self || self->m_requestId != id) {
        logger::d(QStringLiteral("=======ID 已经变更，搜索结果忽略"));
        co_return;
    }
    const QList<Bank> found = BankDao().search(text);
    if (!self || self->m_requestId != id) {
        logger::d(QStringLiteral("=======搜索结果忽略"));
        co_return;
    }
    self->onGetData(wrap(found));
}

QWidget *ChooseBankSheet::buildItem(const std::optional<Bank> &item, int)
{
    // The empty optional is the last row, which leads to the feedback page.
    if (!item) {
        QPointer<ChooseBankSheet> self(this);
        auto *w = new TapLabel(QStringLiteral("<u>") + S::search_bank_empty_hint() + QStringLiteral("</u>"), [self] {
            if (self)
                base::openWebPage(self, S::title_bank_feedback(), QString::fromUtf8(deploy::kBankFeedbackUrl));
        });
        w->setObjectName(QStringLiteral("bankFeedbackRow"));
        w->setContentsMargins(0, 16, 0, 80);
        return w;
    }
    const Bank bank = *item;
    // The second line is name2, or name3 when name2 is missing or empty. If both are, the text is
    // empty and IconRow leaves the line out.
    const QString second = bank.name2 && !bank.name2->isEmpty() ? *bank.name2 : bank.name3.value_or(QString());
    QPointer<ChooseBankSheet> self(this);
    return new IconRow(bank.icon.value_or(QString()), QString(), bank.name.value_or(QString()), second, [self, bank] {
        if (!self)
            return;
        // The callback is copied out before the sheet closes, since closing may destroy the sheet
        // and its members. Calling it afterwards gives the order chooseType() relies on.
        auto onChoose = self->m_onChoose;
        closeOverlayOf(self);
        if (onChoose)
            onChoose(bank);
    });
}

// ---- day sheet

namespace {
// One day of the grid. Its height follows from the width the grid gives it, through the
// height-for-width methods.
class DayCell : public QWidget {
public:
    DayCell(int day, bool selected, double ratio, std::function<void()> onTap)
        : m_day(day), m_selected(selected), m_ratio(ratio), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString::number(day));
        setMinimumHeight(36);
    }
    bool hasHeightForWidth() const override { return true; }
    // A width of 100 at ratio 1.8 gives 55. A width of 90 at 2.8 would give 32 and is raised to
    // the minimum of 36.
    int heightForWidth(int w) const override { return qMax(36, int(w / m_ratio)); }
    QSize sizeHint() const override { return {48, int(48 / m_ratio)}; }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(t.secondary);
            // The grid has no spacing, so the inset of 3 px keeps the highlight clear of the
            // neighbouring cells.
            p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
        }
        p.setFont(pixelFont(15, 500));
        p.setPen(m_selected ? t.onSecondary : t.textMain);
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_day));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    int m_day;
    bool m_selected;
    double m_ratio;
    std::function<void()> m_onTap;
};
} // namespace

// Width divided by height of a cell; a larger value makes flatter cells, so more weeks fit into a
// low window. In landscape a window 1100 wide gives 1.8 and one 1099 wide gives 2.8. Below 500 the
// cells are square in either orientation.
double ChooseDateSheet::cellAspectRatio(int windowWidth, bool landscape)
{
    if (windowWidth >= 1100)
        return landscape ? 1.8 : 1.4;
    if (windowWidth >= 500)
        return landscape ? 2.8 : 1.4;
    return 1.0;
}

ChooseDateSheet::ChooseDateSheet(std::function<void(int)> onChoose, const QString &title, int selectedDay,
                                 int dayCount, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chooseDateSheet"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(12, 0, 12, 16);
    auto *titleLabel = new QLabel(title);
    titleLabel->setFont(pixelFont(18, 600));
    titleLabel->setContentsMargins(4, 14, 4, 10);
    col->addWidget(titleLabel);
    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    const QWidget *win = HomeWindow::of(parent);
    // Without a home window 400 is assumed, which leads to square cells. The ratio is worked out
    // once, when the sheet is built.
    const int w = win ? win->width() : 400;
    const bool landscape = win && win->width() > win->height();
    const double ratio = cellAspectRatio(w, landscape);
    for (int i = 0; i < dayCount; ++i) {
        const int day = i + 1;
        // A tap only reports the day; the sheet does not close itself. A selectedDay outside 1 to
        // dayCount highlights no cell.
        auto *cell = new DayCell(day, day == selectedDay, ratio, [onChoose, day] {
            if (onChoose)
                onChoose(day);
        });
        // cellOf() finds the cell again by this name, so both places must use the same pattern.
        cell->setObjectName(QStringLiteral("day_%1").arg(day));
        // Seven cells to a row: day 8 has i = 7 and lands in row 1, column 0. With 31 days there
        // are five rows.
        grid->addWidget(cell, i / 7, i % 7);
    }
    // Gives the seven columns equal shares of the width, whatever the digits in them need.
    for (int c = 0; c < 7; ++c)
        grid->setColumnStretch(c, 1);
    col->addLayout(grid);
}

// Returns null for a day that has no cell.
QWidget *ChooseDateSheet::cellOf(int day) const { return findChild<QWidget *>(QStringLiteral("day_%1").arg(day)); }
