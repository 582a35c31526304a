/*
 * Gathers the choices for an export, fetches the matching bills page by page and hands them to a
 * CSV exporter. The choices live in members, not in the widgets: each setter stores one and calls
 * rebuild, which draws the rows anew. _startExport refuses overlapping or too frequent runs, then
 * detaches runExport, which copies the filters, loops over the server's pages, writes through
 * saveData and ends in _onExportFinished, where the paging state is reset for the next run. The
 * bill type sheet edits its own copy of the types and answers through a callback.
 */
#include "ui/export/ExportPage.h"

#include "utils/Clock.h"
#include "core/HelpSite.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/config/UserApiConfigs.h"
#include "core/export/CsvExporter.h"
#include "core/functions.h"
#include "core/network/api/BillAPI.h"
#include "database/BookDao.h"
#include "texts/S.h"
#include "ui/common/LayoutClear.h"
#include "ui/currency/CurrencyViews.h"
#include "ui/asset/ChooseAssetSheetWidget.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/base/WebPage.h"
#include "ui/bill/ChooseBookSheet.h"
#include "ui/common/Decorations.h"
#include "ui/common/Icons.h"
#include "ui/common/StyledLabel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/stat/FilterPanels.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/SmallViews.h"
#include "utils/DeviceUtils.h"
#include "utils/PrivateFiles.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// One opener is shared by the whole process and stays empty until a test sets it; _startShareFile
// then uses it instead of the system's handler.
ExportPage::FileOpener &fileOpener()
{
    static ExportPage::FileOpener opener;
    return opener;
}

QString guideUrl() { return help_site::url(QStringLiteral("/other/export_guide_ios.html")); }

// A short chosen value (the range, the bill types) asks for its whole line and wraps only when
// the row cannot give it that width; a word-wrapping label would otherwise ask for a narrow
// column and break words early. The account names may be long and share the row with a hint,
// so they keep the label's own narrower column (and the row shows no arrow).
class ChoiceLabel : public StyledLabel {
public:
    using StyledLabel::StyledLabel;
    QSize sizeHint() const override
    {
        // The width is the unwrapped text plus both kinds of margin: a text 90 wide with contents
        // margins of 4 on each side and a label margin of 2 asks for 90 + 8 + 4 = 102. The height
        // still comes from the base class.
        const QMargins m = contentsMargins();
        return {fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2 * margin(),
                StyledLabel::sizeHint().height()};
    }
};

QWidget *choiceValue(const QString &text, bool chosen, const QString &objectName, bool shortValue = true)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    // The role captures chosen by value because the label may evaluate it after this function has
    // returned.
    const StyledLabel::Role role = [chosen](const Theme &t) {
        return chosen ? t.bodyMedium.withColor(t.secondary) : t.bodySmall.withColor(t.hintColor);
    };
    auto *label = shortValue ? new ChoiceLabel(text, role) : new StyledLabel(text, role);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(label, 1);
    if (shortValue) {
        auto *a = new ArrowIndicator(w);
        a->setColor(chosen ? AppTheme::current().secondary : AppTheme::current().hintColor);
        h->addWidget(a);
    }
    return w;
}
} // namespace

void ExportPage::setFileOpenerForTest(FileOpener opener) { fileOpener() = std::move(opener); }

QString ExportPage::typeLabel(qint64 type)
{
    if (type == -1)
        return S::all();
    return Bill::getBillTitle(type, false);
}

ExportPage::ExportPage(QWidget *parent)
    : BasePage(parent)
    , m_book(home_hooks::currentBook())
{
    setObjectName(QStringLiteral("ExportPage"));
    m_rows = currency_views::scrollColumnPage(this, S::export_title(), QMargins(12, 0, 12, 0));

    // The rows wait for the book count, as it decides whether a book row is shown. Until m_loaded
    // is set, rebuild only clears the layout; a setter called earlier still stores its value, and
    // the first full rebuild shows it.
    QTimer::singleShot(250, this, [this] {
        try {
            // If the count throws, m_severalBooks keeps its false value and the page still
            // appears, just without the book row.
            m_severalBooks = BookDao().totalCount(session_hooks::userIdOrEmpty(), -1) > 1;
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("book count failed: ") + QString::fromUtf8(e.what()));
        }
        m_loaded = true;
        rebuild();
    });
}

void ExportPage::rebuild()
{
    // m_start and m_progress point at widgets in the layout being cleared. They are nulled at
    // once, so setProgress and _startExport, which test them, cannot reach an old widget while no
    // new one exists.
    base::clearLayout(m_rows, base::LayoutClear::Detached);
    m_start = nullptr;
    m_progress = nullptr;
    if (!m_loaded)
        return;
    auto add = [this](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        m_rows->addWidget(w);
    };
    const QString toSelect = S::common_to_select();
    add(new OptionGroup(S::export_group_common()), "exportCommon");
    OptionItem::Options guide;
    guide.title = S::export_guide_title();
    guide.subTitle = S::export_guide_hint();
    guide.trailingWidget = new ArrowIndicator;
    // The guide row closes its group only when no book row follows it.
    guide.lastInGroup = !m_severalBooks;
    guide.onTap = [this] { base::openWebPage(this, S::export_guide_title(), guideUrl()); };
    auto *guideRow = new OptionItem(guide);
    add(guideRow, "exportGuide");
    guideRow->setVisible(!guideUrl().isEmpty());
    if (m_severalBooks) {
        OptionItem::Options book;
        book.title = S::export_book();
        // A book without a name counts as not chosen here and shows the prompt, although runExport
        // still uses its id.
        const bool chosen = m_book && m_book->name;
        book.trailingWidget = choiceValue(chosen ? *m_book->name : toSelect, chosen, QStringLiteral("exportBookValue"));
        book.lastInGroup = true;
        book.onTap = [this] {
            QPointer<ExportPage> self(this);
            choose_book_sheet::show(
                this,
                [self](const Book &b) {
                    if (self)
                        self->setBook(b);
                },
                S::export_book(), -1, std::nullopt);
        };
        add(new OptionItem(book), "exportBook");
    }
    add(new OptionGroup(QStringLiteral("高级选项")), "exportAdvanced");
    OptionItem::Options date;
    date.title = S::export_date_range();
    date.trailingWidget = choiceValue(_getExportDateName(), m_dateFilter, QStringLiteral("exportDateValue"));
    date.onTap = [this] { _chooseDateRange(); };
    add(new OptionItem(date), "exportDate");
    OptionItem::Options types;
    types.title = S::export_bill_type();
    types.trailingWidget = choiceValue(_getExportTypeName(), m_typesFilter.has_value(), QStringLiteral("exportTypesValue"));
    types.onTap = [this] { _chooseBillType(); };
    add(new OptionItem(types), "exportTypes");
    OptionItem::Options account;
    account.title = S::export_account();
    account.subTitle = S::export_account_hint();
    account.trailingWidget = choiceValue(_getAssetsName(), m_assetsFilter.has_value(), QStringLiteral("exportAccountValue"), false);
    account.lastInGroup = true;
    account.onTap = [this] { _chooseAsset(); };
    add(new OptionItem(account), "exportAccount");

    // Once a file has been written, the result row takes the place of the start button and
    // progress label. This branch returns early, so m_start and m_progress stay null while it is
    // shown.
    if (m_filePath) {
        m_rows->addSpacing(12);
        auto *view = new StyledLabel(S::export_file_view(), [](const Theme &t) {
            return t.bodyMedium.withWeight(700).withColor(t.secondary);
        });
        OptionItem::Options result;
        result.title = S::export_result() + QStringLiteral("(") + QString::number(m_exportedCount) + S::common_tiao()
            + QStringLiteral(")");
        result.subTitle = DeviceUtils::isPCDevice() ? S::export_file_path() + QStringLiteral(": ") + *m_filePath : *m_filePath;
        result.trailingWidget = view;
        result.lastInGroup = true;
        result.onTap = [this] { _startShareFile(); };
        auto *row = new OptionItem(result);
        // The first StyledLabel found is taken to be the title, so this depends on how OptionItem
        // arranges its children.
        if (auto *title = row->findChild<StyledLabel *>())
            title->setRole([](const Theme &t) { return t.bodyMedium.withWeight(700); });
        // A file path can be longer than the row, so its labels are allowed to wrap.
        for (auto *l : row->findChildren<QLabel *>())
            l->setWordWrap(true);
        add(row, "exportResult");
        auto *link = new QLabel;
        // The link carries its colour in its text: it is written again when the theme changes.
        AppTheme::follow(link, [link](const Theme &t) {
            link->setText(QStringLiteral("<a href=\"guide\" style=\"color:%1\">%2</a>")
                              .arg(t.hintColor.name(), S::export_file_mistranslate().toHtmlEscaped()));
        });
        link->setFont(AppTheme::current().bodySmall.font());
        link->setAlignment(Qt::AlignRight);
        link->setContentsMargins(0, 8, 4, 0);
        link->setCursor(Qt::PointingHandCursor);
        connect(link, &QLabel::linkActivated, this,
                [this] { base::openWebPage(this, S::export_guide_title(), guideUrl()); });
        add(link, "exportMistranslate");
        return;
    }
    auto *wrap = new QWidget;
    auto *wl = new QVBoxLayout(wrap);
    wl->setContentsMargins(0, 24, 0, 0);
    ProcessButton::Options o;
    o.text = S::export_start();
    // The rows stay usable during a run, and a changed choice rebuilds them. Taking the loading
    // state from m_busy and the text from m_progressText makes the new button and label carry on
    // where the old ones were.
    o.loading = m_busy;
    o.onPressed = [this] { _startExport(); };
    m_start = new ProcessButton(o, wrap);
    m_start->setObjectName(QStringLiteral("exportStart"));
    wl->addWidget(m_start);
    m_progress = new StyledLabel(m_progressText, [](const Theme &t) { return t.bodySmall.withColor(t.hintColor); }, wrap);
    m_progress->setObjectName(QStringLiteral("exportProgress"));
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setVisible(m_busy);
    wl->addWidget(m_progress);
    add(wrap, "exportStartRow");
}

QString ExportPage::_getAssetsName() const
{
    // No filter means nothing was chosen, while a filter with an empty list means all accounts.
    // Only the first account is named, which suffices for setAccount, since it starts a fresh
    // filter with one entry.
    if (!m_assetsFilter)
        return S::common_to_select();
    if (m_assetsFilter->assets.isEmpty())
        return S::all();
    return m_assetsFilter->assets.first().name.value_or(QString());
}

QString ExportPage::_getExportTypeName() const
{
    if (!m_typesFilter)
        return S::common_to_select();
    if (m_typesFilter->isAll())
        return S::all();
    QStringList labels;
    for (qint64 t : m_typesFilter->types)
        labels << typeLabel(t);
    return labels.join(QLatin1Char(','));
}

QString ExportPage::_getExportDateName() const
{
    if (!m_dateFilter)
        return S::common_to_select();
    const DateFilter &f = *m_dateFilter;
    // The date panel's last-two-years choice keeps its own title; other ranges show their days.
    if (f.start && f.end && !f.isLast2Year())
        return date_utils::format2Date(*f.start) + QStringLiteral(" ~ ") + date_utils::format2Date(*f.end);
    return DateFilter::getTitle(this, f);
}

void ExportPage::setBook(const Book &book)
{
    m_book = book;
    rebuild();
}

// Takes a copy owned by the page, or clears the range when given null. The old filter is deleted
// before the copy is made, so the argument must not be the page's own m_dateFilter.
void ExportPage::setDateFilter(const DateFilter *filter)
{
    delete m_dateFilter;
    m_dateFilter = nullptr;
    if (filter) {
        m_dateFilter = new DateFilter(this);
        m_dateFilter->copy(filter, false);
    }
    rebuild();
}

void ExportPage::setTypesFilter(const std::optional<TypesFilter> &filter)
{
    m_typesFilter.reset();
    if (filter) {
        m_typesFilter.emplace();
        m_typesFilter->copy(&*filter);
    }
    rebuild();
}

void ExportPage::setAccount(const Asset &asset)
{
    m_assetsFilter.emplace();
    m_assetsFilter->add(asset);
    rebuild();
}

void ExportPage::_chooseDateRange()
{
    // The statistics date panel, shown plainly in a sheet; a chosen range closes it.
    QPointer<ExportPage> self(this);
    // The callback is created before the panel it has to close, so both share this holder, which
    // is filled in just after construction. The inner QPointer turns null if the panel is
    // destroyed first, and closing is then skipped.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *panel = new DateFilterPanel(
        [self, sheetRef](const DateFilter &f) {
            if (self)
                self->setDateFilter(&f);
            if (*sheetRef)
                closeOverlayOf(*sheetRef);
        },
        m_dateFilter, false);
    *sheetRef = panel;
    panel->setObjectName(QStringLiteral("exportDatePanel"));
    panel->setOpen(true);
    base::showSheet(this, panel);
}

void ExportPage::_chooseBillType()
{
    QPointer<ExportPage> self(this);
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new ExportBillTypeSheet(
        S::export_bill_type(),
        [self, sheetRef](const std::optional<TypesFilter> &f) {
            if (*sheetRef)
                closeOverlayOf(*sheetRef);
            if (self)
                self->setTypesFilter(f);
        },
        m_typesFilter);
    *sheetRef = sheet;
    base::showSheet(this, sheet);
}

void ExportPage::_chooseAsset()
{
    QPointer<ExportPage> self(this);
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new ChooseAssetSheetWidget(
        [self, sheetRef](const std::optional<Asset> &a) {
            if (*sheetRef)
                closeOverlayOf(*sheetRef);
            // An answer without an account leaves the earlier choice as it was.
            if (self && a)
                self->setAccount(*a);
        },
        ChooseAssetSheetWidget::Options{});
    *sheetRef = sheet;
    base::showSheet(this, sheet);
}

QString ExportPage::progressText() const { return m_progressText; }

void ExportPage::setProgress(const QString &text)
{
    m_progressText = text;
    if (m_progress) {
        m_progress->setText(text);
        m_progress->setVisible(!text.isEmpty());
    }
}

void ExportPage::_startExport()
{
    if (m_busy)
        return;
    const qint64 now = kclock::nowMs();
    // The ten seconds count from the moment the last run had fetched its bills. With that at
    // 100000 ms, a tap at 109999 is refused and one at 110000 goes through. Zero means no run has
    // got that far, so a failed or empty fetch can be tried again at once.
    if (m_lastExportTime > 0 && now - m_lastExportTime < 10000) {
        functions::toast(QStringLiteral("操作太频繁，请稍后重试"));
        return;
    }
    // The flag is set before the coroutine starts, so a second tap meets the check above.
    // _onExportFinished clears it.
    m_busy = true;
    if (m_start)
        m_start->setLoading(true);
    async::startDetached(runExport(), "export");
}

QCoro::Task<> ExportPage::runExport()
{
    QPointer<ExportPage> self(this);
    // The run asks every page with the choices made when it started: the rows stay usable while
    // it runs, and a choice changed meanwhile (which replaces the page's filters) is for the next
    // export, not for the later pages of this one.
    DateFilter date;
    std::optional<TypesFilter> types;
    const std::optional<AssetsFilter> assets = m_assetsFilter;
    // The list holds raw pointers to the three locals above. They live in the coroutine's frame
    // and so stay valid across each co_await; they must be declared outside the loop and outlast
    // the last fetch.
    QList<const BaseFilter *> filters;
    if (m_dateFilter) {
        date.copy(m_dateFilter, false);
        filters << &date;
    }
    if (m_typesFilter) {
        types.emplace();
        types->copy(&*m_typesFilter);
        filters << &*types;
    }
    if (assets)
        filters << &*assets;
    const QString uid = session_hooks::userIdOrEmpty();
    // Without a book, or with one that has no id, the request is sent with -1.
    const qint64 bookId = m_book ? m_book->bookid.value_or(-1) : -1;
    QList<Bill> bills;
    bool failed = false;
    setProgress(QStringLiteral("正在获取账单…"));
    while (m_morePages) {
        const auto res = co_await BillAPI().fetchList(uid, bookId, filters, m_pageIndex);
        // The page may be closed while the request is out. This check has to come before any
        // member is touched, and the same holds after the co_await of saveData.
        if (!self)
            co_return;
        if (res.ec != 200) {
            // A missing page would make an incomplete file that looks complete.
            failed = true;
            break;
        }
        const QList<Bill> page = res.data.value_or(QList<Bill>());
        bills += page;
        // An empty page ends the run whatever "hasmore" says: a server that keeps announcing
        // pages without bills would otherwise be asked for ever.
        m_morePages = res.hasmore.value_or(false) && !page.isEmpty();
        // The index moves only when another page will be asked for. The progress text makes up for
        // that: after the first of two pages it is 1 and shown as 1, after the last it is still 1
        // and shown as 1 + 1 = 2.
        if (m_morePages)
            ++m_pageIndex;
        setProgress(QStringLiteral("已获取 %1 页，%2 条账单").arg(m_pageIndex + (m_morePages ? 0 : 1)).arg(bills.size()));
    }
    if (failed) {
        functions::toast(QStringLiteral("导出失败！"));
        _onExportFinished(0, false);
        co_return;
    }
    if (bills.isEmpty()) {
        functions::toast(QStringLiteral("没有数据"));
        _onExportFinished(0, false);
        co_return;
    }
    m_lastExportTime = kclock::nowMs();
    setProgress(QStringLiteral("正在写入 %1 条账单…").arg(bills.size()));
    // The count is taken before the list is moved into saveData, after which bills can no longer
    // be relied on for it.
    const qint64 count = bills.size();
    const std::optional<QString> path = co_await saveData(std::move(bills));
    if (!self)
        co_return;
    // A returned path alone is not enough: the file must also exist on disk before the result row
    // may offer it.
    if (!path || !QFileInfo::exists(*path)) {
        functions::toast(QStringLiteral("导出失败！"));
        _onExportFinished(count, false);
        co_return;
    }
    m_filePath = path;
    _onExportFinished(count, true);
}

// Returns the path of the written file, or nothing when there is no folder, the exporter reports
// failure or an exception is thrown. It uses no member of the page, so closing the page during the
// write does not disturb it.
QCoro::Task<std::optional<QString>> ExportPage::saveData(QList<Bill> bills)
{
    const QString folder = export_file::getFileSaveDirectory();
    if (folder.isEmpty())
        co_return std::nullopt;
    const QString path = export_file::uniquePath(folder, kclock::nowMs() / 1000);
    try {
        auto exporter = ExportFactory::getExporter(path, UserApiConfigs::getBaseCurrency());
        if (co_await exporter->startExport(std::move(bills)))
            co_return path;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("export write failed: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// Every way out of runExport with the page still alive comes through here. The state is reset
// before rebuild, which reads m_busy and m_progressText; leaving out the paging reset would make
// the next run start at a later page or skip its loop. After a failed write the count is stored as
// well, but it is drawn only when m_filePath is set.
void ExportPage::_onExportFinished(qint64 count, bool written)
{
    m_busy = false;
    m_pageIndex = 0;
    m_morePages = true;
    m_exportedCount = count;
    m_progressText.clear();
    rebuild();
    if (written && DeviceUtils::isPCDevice())
        functions::toast(QStringLiteral("导出完成！"));
}

void ExportPage::_startShareFile()
{
    if (!m_filePath)
        return;
    if (fileOpener()) {
        fileOpener()(*m_filePath);
        return;
    }
    private_files::openUrlForUser(QUrl::fromLocalFile(*m_filePath));
}

// ---- bill type sheet ----

namespace {
// One type entry: the label and, when held, a check (two for "all") in the accent colour.
class TypeRow : public QWidget {
public:
    TypeRow(const QString &label, bool checked, bool all, std::function<void()> onTap)
        : m_checked(checked), m_all(all), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(this);
        // The right margin of 48 keeps the label clear of the checks, the leftmost of which starts
        // 47 from the edge: 40 for the box and 7 for the shifted second one.
        h->setContentsMargins(16, 12, 48, 12);
        h->addWidget(new StyledLabel(label, roles::bodyMedium, this), 1);
    }
    bool checked() const { return m_checked; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_checked)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = AppTheme::current().secondary;
        const QRectF box(width() - 40, (height() - 20) / 2.0, 20, 20);
        icons::paint(p, box, KIcon::Check, c);
        if (m_all)
            icons::paint(p, box.translated(-7, 0), KIcon::Check, c);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The tap counts only if the button is released inside the row, so dragging off it
        // cancels.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    bool m_checked, m_all;
    std::function<void()> m_onTap;
};
} // namespace

ExportBillTypeSheet::ExportBillTypeSheet(const QString &title, OnChoose onChoose, const std::optional<TypesFilter> &preset,
                                         QWidget *parent)
    : AbsListSheet<qint64>(Fields{title, std::nullopt, false}, std::nullopt, parent)
    , m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("ExportBillTypeSheet"));
    // The preset is copied, so taps change the sheet's own filter and the page keeps its choice
    // until the callback runs.
    if (preset) {
        m_filter.emplace();
        m_filter->copy(&*preset);
    }
}

QWidget *ExportBillTypeSheet::buildItem(const qint64 &item, int)
{
    // With no filter yet, no row is checked, not even the one for all types.
    auto *row = new TypeRow(ExportPage::typeLabel(item), m_filter && m_filter->contains(item), item == -1,
                            [this, item] { tapEntry(item); });
    row->setObjectName(QStringLiteral("type_%1").arg(item));
    return row;
}

QList<ActionItem> ExportBillTypeSheet::buildActions()
{
    return {ActionItem{S::common_confirm(), KIcon::None, [this] { _onCallback(); }}};
}

// The first tap without a preset starts from a filter holding -1, the entry for all types, and
// then adds the tapped type. What isAll says afterwards decides the rest: either the sheet answers
// at once, or the rows are redrawn with new checks and it stays open for more.
void ExportBillTypeSheet::tapEntry(qint64 type)
{
    if (!m_filter) {
        m_filter.emplace();
        m_filter->add(-1);
    }
    m_filter->add(type);
    if (m_filter->isAll()) {
        _onCallback();
        return;
    }
    rebuildRows();
}

// Confirming before anything was chosen passes an empty optional, which setTypesFilter takes as
// removing the limit.
void ExportBillTypeSheet::_onCallback()
{
    if (m_onChoose)
        m_onChoose(m_filter);
}
