/*
 * Lists the user's import packs, deletes them on request, and offers a sheet for choosing a source
 * program. The refresh indicator is built around _onRefresh, which stores a good answer in
 * m_packs; rebuild then makes the rows from that list. A row's delete button leads through two
 * dialogs to _onDelete, which removes the pack on the server first, then the local bills, and then
 * tells the rest of the program over the event bus. ImportPlatformListSheet works apart from this:
 * it loads its own list and passes the tapped entry to its callback.
 */
#include "ui/import/ImportList.h"

#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/network/api/ImportAPI.h"
#include "database/BillDao.h"
#include "texts/S.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/Tappable.h"
#include "ui/currency/CurrencyViews.h"
#include "ui/base/Overlay.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/netimage/NetImageView.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/SmallViews.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A source program: its 24 px icon and its name.
class PlatformRow : public Tappable<QWidget> {
public:
    PlatformRow(const ImportPlatform &p, std::function<void()> onTap) : Tappable(std::move(onTap))
    {
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(16, 12, 16, 12);
        h->setSpacing(16);
        // A missing icon or name becomes an empty one, so an incomplete entry still gets its row.
        h->addWidget(new NetImageView(QUrl(p.icon.value_or(QString())), QSize(24, 24), NetImageLoader::Fit::Cover, 0, this));
        h->addWidget(new StyledLabel(p.name.value_or(QString()), roles::bodyMedium, this), 1);
    }
};
} // namespace

ImportList::ImportList(QWidget *parent)
    : BasePage(parent)
{
    setObjectName(QStringLiteral("ImportList"));
    // Pulling the list down at its top loads the packs again.
    const auto intoRefreshFrame = [this](QScrollArea *scroll) -> QWidget * {
        // The indicator is kept in a member because onStart needs it to begin the first load.
        m_indicator = KLRefreshIndicator::around(
            scroll, this, [this] { return _onRefresh(); }, "import packs", true);
        return m_indicator;
    };
    m_rows = currency_views::scrollColumnPage(this, S::import_record_title(), QMargins(), intoRefreshFrame);
    m_empty = new StyledLabel(S::import_pack_empty(), [](const Theme &t) { return t.bodySmall.withColor(t.hintColor); }, this);
    m_empty->setObjectName(QStringLiteral("importPackEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    // The label lies over the list and would otherwise swallow the pull that refreshes an empty
    // page.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    rebuild();
}

void ImportList::onStart()
{
    // Put off to the next turn of the event loop, after onStart has returned. With the page as
    // context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { m_indicator->show(); });
}

QCoro::Task<> ImportList::_onRefresh()
{
    QPointer<ImportList> self(this);
    const auto res = co_await ImportAPI().packs(session_hooks::userIdOrEmpty());
    // The page may be gone after the wait. On an error code the rows already shown stay; a good
    // answer without data counts as an empty list.
    if (!self || res.ec != 200)
        co_return;
    m_packs = res.data.value_or(QList<ImportPack>());
    rebuild();
}

void ImportList::rebuild()
{
    base::clearLayout(m_rows, base::LayoutClear::Detached);
    for (const ImportPack &p : m_packs) {
        // The row's callback holds the page weakly, so a call that comes after the page is gone
        // does nothing.
        QPointer<ImportList> self(this);
        m_rows->addWidget(new ImportPackItemWidget(p, [self](const ImportPack &pack) {
            if (self)
                async::startDetached(self->_onDelete(pack), "delete import pack");
        }));
    }
    m_empty->setVisible(m_packs.isEmpty());
    // The label is in no layout, so it is sized to the page by hand and raised above the rows just
    // added.
    m_empty->setGeometry(rect());
    m_empty->raise();
}

// The pack is taken by value: the row that passes it on is removed by rebuild, and a refresh can
// do so while the request is still running. A reference into the row would then dangle.
QCoro::Task<> ImportList::_onDelete(ImportPack pack)
{
    QPointer<ImportList> self(this);
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, false);
    // Read once before the wait, so the server request and the local delete concern the same user
    // even if the session changes in between.
    const QString uid = session_hooks::userIdOrEmpty();
    const qint64 packId = pack.id.value_or(0);
    // A thrown request is only logged: the loading box must not stay over the page.
    const APIResult<NoData> res = co_await async::awaitLogged(ImportAPI().deletePack(uid, packId), {},
                                                              QStringLiteral("import pack not deleted: "));
    if (loading)
        loading->dismiss();
    if (res.ec != 200)
        co_return;
    // A closed page only skips the update of the list. The server has already dropped the pack, so
    // the local bills are still deleted and the event is still sent.
    if (self) {
        self->m_packs.removeIf([packId](const ImportPack &p) { return p.id.value_or(0) == packId; });
        self->rebuild();
    }
    // A pack id that is not above 0 would match the bills of no import, or all of them.
    if (packId <= 0)
        co_return;
    try {
        BillDao().deleteImportList(uid, packId);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("local import bills not deleted: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // Reached only after the local delete went through; when it throws, no refresh is announced.
    EventBus::instance().sendEvent(QStringLiteral("bill.main_refresh_local"));
}

ImportPackItemWidget::ImportPackItemWidget(const ImportPack &pack, std::function<void(const ImportPack &)> onDelete,
                                           QWidget *parent)
    : QWidget(parent)
    , m_pack(pack)
    , m_onDelete(std::move(onDelete))
{
    setObjectName(QStringLiteral("importPack_%1").arg(pack.id.value_or(0)));
    auto *outer = new QHBoxLayout(this);
    // The first 12 is the gap outside the card that paintEvent draws, the second the padding
    // inside it. The card reaches the bottom edge, so only the padding remains there.
    outer->setContentsMargins(12 + 12, 12 + 12, 12 + 12, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new StyledLabel(pack.name.value_or(QString()), roles::bodyMedium, this));
    if (pack.info && pack.info->name && !pack.info->name->isEmpty()) {
        auto *file = new StyledLabel(S::import_pack_file() + QStringLiteral("：") + *pack.info->name,
                                     [](const Theme &t) { return t.bodySmall.withColor(t.hintColor); }, this);
        file->setObjectName(QStringLiteral("packFile"));
        file->setWordWrap(true);
        texts->addWidget(file);
    }
    texts->addWidget(new StyledLabel(date_utils::time2DateTime(pack.time.value_or(0)) + QStringLiteral("  ")
                                         + QString::number(pack.count.value_or(0)) + S::common_tiao(),
                                     [](const Theme &t) { return t.bodySmall.withColor(t.hintColor); }, this));
    outer->addLayout(texts, 1);
    auto *del = new KitButton(S::common_delete(), KitButton::Kind::Outlined, this);
    del->setObjectName(QStringLiteral("packDelete"));
    del->setTextColor(AppTheme::current().errorColor);
    del->setOutlineColor(AppTheme::current().errorColor);
    del->setTextPixelSize(12);
    del->setMinimumSize(56, 28);
    connect(del, &KitButton::activated, this, [this] { askDelete(); });
    outer->addWidget(del, 0, Qt::AlignVCenter);
}

void ImportPackItemWidget::askDelete()
{
    // The dialogs outlast this call, and a refresh may replace the row while one is open, so each
    // callback checks that the row still exists.
    QPointer<ImportPackItemWidget> self(this);
    platform_utils::DialogReactArgs args;
    args.confirmText = S::import_pack_delete_confirm();
    args.themeColor = AppTheme::current().errorColor;
    args.confirmCallback = [self] {
        if (!self)
            return;
        // Agreeing to the first dialog only opens the second; the pack is deleted from that one's
        // callback.
        base::showConfirmCodeDialog(self, [self] {
            if (self && self->m_onDelete)
                self->m_onDelete(self->m_pack);
        });
    };
    platform_utils::showDialogReact(this, S::common_delete(), S::import_pack_delete_msg(), args);
}

void ImportPackItemWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The gap is left at the sides and the top but not below, so stacked cards do not get it
    // twice. A row of 400×100 gets a card of 376×88 starting at (12, 12).
    path.addRoundedRect(QRectF(rect()).adjusted(12, 12, -12, 0), 8, 8);
    p.fillPath(path, AppTheme::current().cardColor);
}

ImportPlatformListSheet::ImportPlatformListSheet(const QString &title,
                                                 std::function<void(const ImportPlatform &)> onChoose, QWidget *parent)
    : AbsListSheet<ImportPlatform>(Fields{title, std::nullopt, false}, std::nullopt, parent)
    , m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("ImportPlatformListSheet"));
}

QCoro::Task<std::optional<QList<ImportPlatform>>> ImportPlatformListSheet::loadFromAPI()
{
    const auto res = co_await ImportAPI().platforms(session_hooks::userIdOrEmpty());
    // No value reports a failed load to the base class, while an empty list is a good answer
    // without entries.
    if (res.ec != 200)
        co_return std::nullopt;
    co_return res.data.value_or(QList<ImportPlatform>());
}

QWidget *ImportPlatformListSheet::buildItem(const ImportPlatform &item, int)
{
    // The entry is copied into the callback because the reference need not outlive this call.
    // Nothing here closes the sheet; that is left to m_onChoose.
    auto *row = new PlatformRow(item, [this, item] {
        if (m_onChoose)
            m_onChoose(item);
    });
    row->setObjectName(QStringLiteral("platform_%1").arg(item.id.value_or(0)));
    return row;
}
