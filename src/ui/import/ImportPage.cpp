/*
 * Builds a page of option rows for an import and runs the import behind it. Picking a file,
 * source, book or account stores the choice in a member and calls rebuild(), which draws the rows
 * anew from those members. startImport() copies the choices into a Run and detaches _uploadFile(),
 * which gets a token, uploads the file and passes the stored key to _waitImportResult(); that
 * submits the import and opens the preview. The page may close or its choices change while a run
 * is out, so continuations test a QPointer and compare filePick with m_filePick.
 */
#include "ui/import/ImportPage.h"
#include "bean/json_bounded.h"

#include "core/HelpSite.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/config/UserApiConfigs.h"
#include "core/functions.h"
#include "core/network/ObjectUpload.h"
#include "core/network/api/CommonAPI.h"
#include "core/network/api/ImportAPI.h"
#include "database/AssetDao.h"
#include "database/BookDao.h"
#include "texts/S.h"
#include "ui/asset/widget/AssetViews.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/base/WebPage.h"
#include "ui/bill/ChooseBookSheet.h"
#include "ui/common/Decorations.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/StyledLabel.h"
#include "ui/currency/CurrencyViews.h"
#include "ui/import/ImportList.h"
#include "ui/import/ImportPreviewPage.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/SmallViews.h"
#include "ui/widget/tipssheet/TipsSheets.h"
#include "utils/logger.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace {
ImportPage::FilePicker &filePicker()
{
    // Handed out by reference, so that setFilePickerForTest() can replace it. It starts empty, and
    // an empty picker makes _chooseFile() fall back to the system dialog; setting an empty one
    // brings the dialog back.
    static ImportPage::FilePicker picker;
    return picker;
}

std::optional<QString> pickWithDialog(QWidget *context)
{
    const QString path = QFileDialog::getOpenFileName(context, S::import_by_excel(), QString(),
                                                      QStringLiteral("Excel/CSV (*.csv *.xlsx *.xls)"));
    // Qt returns an empty path when the dialog is cancelled; it becomes none here, which
    // _chooseFile() takes as "keep the present choice".
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QString helpUrl(const char *path) { return help_site::url(QLatin1String(path)); }

// The trailing value of a choice row: the accent colour once chosen, the hint colour before.
QWidget *choiceValue(const std::optional<QString> &chosen, const QString &objectName)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    // The style function copies a flag instead of referring to chosen, because callers pass a
    // temporary that is gone once this call's expression ends.
    auto *label = new StyledLabel(chosen.value_or(S::common_not_select()), [on = chosen.has_value()](const Theme &t) {
        return on ? t.bodyMedium.withColor(t.secondary) : t.bodySmall.withColor(t.hintColor);
    });
    label->setObjectName(objectName);
    h->addWidget(label);
    h->addWidget(new ArrowIndicator(w));
    return w;
}
} // namespace

void ImportPage::setFilePickerForTest(FilePicker picker) { filePicker() = std::move(picker); }

// The result also decides whether rebuild() shows the account row: 66 gives 13 and 102 gives 14,
// which _loadBindAccount() filters accounts by, while another id gives none and so no row.
std::optional<qint64> ImportPage::bindAccountSubtype(qint64 platformId)
{
    if (platformId == 66)
        return 13;
    if (platformId == 102)
        return 14;
    return std::nullopt;
}

// For "C:\a\b.csv" the last slash is at -1 and the last backslash at 4, so the name starts at 5:
// "b.csv". With no separator both are -1 and the whole text is returned.
QString ImportPage::_getFileName(const QString &path)
{
    // Both separators: a path must never reach the server, only the file's name.
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

ImportPage::ImportPage(QWidget *parent)
    : BasePage(parent)
{
    setObjectName(QStringLiteral("ImportPage"));
    m_assetOn = UserApiConfigs::isAssetOpen();
    // The column has to exist before rebuild(), which clears and fills it.
    m_rows = currency_views::scrollColumnPage(this, S::import_title(), QMargins(12, 12, 12, 0));
    rebuild();
}

// Draws the page from the members alone, so a setter has just to store its value and call this.
// Without a chosen file it stops after the file row; the source, book, account and start rows
// follow once there is one.
void ImportPage::rebuild()
{
    base::clearLayout(m_rows, base::LayoutClear::Detached);
    // The old button goes with the cleared rows. setBusy() tests this pointer, and while no file
    // is chosen no new button takes its place.
    m_start = nullptr;
    auto add = [this](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        m_rows->addWidget(w);
        return w;
    };
    OptionItem::Options guide;
    guide.title = S::import_guide_title();
    guide.trailingWidget = new ArrowIndicator;
    guide.onTap = [this] { base::openWebPage(this, S::import_guide_title(), helpUrl("/other/import_guide2.html")); };
    add(new OptionItem(guide), "importGuide")->setVisible(!help_site::site().isEmpty());
    m_rows->addSpacing(12);
    OptionItem::Options records;
    records.title = S::import_record_title();
    records.trailingWidget = new ArrowIndicator;
    records.lastInGroup = true;
    records.onTap = [this] { base::gotoPage(this, new ImportList); };
    add(new OptionItem(records), "importRecords");

    add(new OptionGroup(S::import_option_group()), "importGroup");
    OptionItem::Options file;
    file.title = S::import_by_excel();
    file.subTitle = m_file.value_or(QString());
    file.trailingWidget = new ArrowIndicator;
    // With no file chosen nothing follows this row, so it closes the group itself.
    file.lastInGroup = !m_file;
    file.onTap = [this] { _chooseFile(); };
    add(new OptionItem(file), "importFile");
    if (!m_file)
        return;

    OptionItem::Options source;
    source.title = S::import_source();
    source.trailingWidget = choiceValue(m_platform ? m_platform->name : std::nullopt, QStringLiteral("importSourceValue"));
    source.onTap = [this] {
        // The callback must close the sheet, yet it is needed to construct the sheet. The shared
        // holder is therefore captured empty and filled after construction; its QPointer turns
        // null if the sheet goes first.
        auto sheetRef = std::make_shared<QPointer<QWidget>>();
        QPointer<ImportPage> self(this);
        auto *sheet = new ImportPlatformListSheet(S::import_source(), [self, sheetRef](const ImportPlatform &p) {
            if (*sheetRef)
                closeOverlayOf(*sheetRef);
            if (self)
                self->choosePlatform(p);
        });
        *sheetRef = sheet;
        base::showSheet(this, sheet);
    };
    add(new OptionItem(source), "importSource");

    // The books are counted at the first rebuild with a file, before the count is tested below.
    // The book row appears from two books on; with fewer the run carries book id -1.
    if (m_bookCount == -1)
        _loadBook();
    if (m_bookCount > 1) {
        OptionItem::Options book;
        book.title = S::import_book();
        book.trailingWidget = choiceValue(m_book ? m_book->name : std::nullopt, QStringLiteral("importBookValue"));
        book.onTap = [this] {
            QPointer<ImportPage> self(this);
            choose_book_sheet::show(
                this,
                [self](const Book &b) {
                    if (self)
                        self->chooseBook(b);
                },
                S::import_book(), -1, std::nullopt);
        };
        add(new OptionItem(book), "importBook");
    }
    // The account row needs both the asset feature and a source that can be linked, so choosing
    // another source can add or remove it.
    const std::optional<qint64> subtype = m_platform ? bindAccountSubtype(m_platform->id.value_or(0)) : std::nullopt;
    if (m_assetOn && subtype) {
        OptionItem::Options account;
        account.title = S::import_bind_account();
        account.subTitle = S::import_bind_account_hint();
        account.trailingWidget = choiceValue(m_asset ? m_asset->name : std::nullopt, QStringLiteral("importAccountValue"));
        account.onTap = [this, s = *subtype] { _loadBindAccount(s); };
        add(new OptionItem(account), "importAccount");
    }
    auto *note = new StyledLabel(S::import_not_change_asset_hint(),
                                 [](const Theme &t) { return t.bodySmall.withColor(t.secondary); });
    note->setWordWrap(true);
    note->setContentsMargins(24, 12, 24, 0);
    add(note, "importNote");
    auto *wrap = new QWidget;
    auto *wl = new QVBoxLayout(wrap);
    wl->setContentsMargins(12, 12, 12, 12);
    ProcessButton::Options o;
    o.text = QStringLiteral("开始导入");
    // A rebuild can happen in the middle of a run, for instance after another book is chosen; the
    // new button then has to show the loading state at once.
    o.loading = m_busy;
    o.onPressed = [this] { startImport(); };
    m_start = new ProcessButton(o, wrap);
    m_start->setObjectName(QStringLiteral("importStart"));
    wl->addWidget(m_start);
    add(wrap, "importStartRow");
}

// A cancelled or failed pick leaves the earlier file and source as they were.
void ImportPage::_chooseFile()
{
    std::optional<QString> path;
    try {
        path = filePicker() ? filePicker()(this) : pickWithDialog(this);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("file picker failed: ") + QString::fromUtf8(e.what()));
        functions::toast(QStringLiteral("文件选择失败"));
        return;
    }
    if (!path)
        return;
    logger::d(QStringLiteral("文件路径 ") + *path);
    m_file = path;
    // Counted even when the same path is picked again, so a run that started before this pick no
    // longer matches and will not clear the new choice.
    ++m_filePick;
    // A source belongs to the file it was chosen for, so the new file needs its own; startImport()
    // refuses to run until one is set. The chosen book is kept.
    m_platform.reset();
    rebuild();
}

void ImportPage::choosePlatform(const ImportPlatform &platform)
{
    m_platform = platform;
    // The linked account was listed for the former source's subtype. Going from source 66 to 102
    // changes that from 13 to 14, so the old account must not be sent along.
    m_asset.reset();
    rebuild();
}

void ImportPage::chooseBook(const Book &book)
{
    m_book = book;
    rebuild();
}

void ImportPage::bindAccount(const Asset &asset)
{
    m_asset = asset;
    rebuild();
}

void ImportPage::_loadBook()
{
    try {
        m_bookCount = BookDao().totalCount(session_hooks::userIdOrEmpty(), -1);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("book count failed: ") + QString::fromUtf8(e.what()));
        // Zero rather than -1: the count is marked as done, so later rebuilds do not query again,
        // and the book row stays hidden.
        m_bookCount = 0;
    }
}

// Offers the user's accounts of one subtype and passes the choice to bindAccount(). If the
// accounts can't be read, the sheet still opens, with an empty list.
void ImportPage::_loadBindAccount(qint64 subtype)
{
    QList<Asset> assets;
    try {
        assets = AssetDao().listBySType(session_hooks::userIdOrEmpty(), subtype);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("accounts unreadable: ") + QString::fromUtf8(e.what()));
    }
    QStringList names;
    for (const Asset &a : assets)
        names << a.name.value_or(QString());
    QPointer<ImportPage> self(this);
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    // Shared by the drawn account rows and the sheet's own option callback, so either way of
    // choosing closes the sheet and binds the account. The lambdas hold their own copies of the
    // list because this method returns while the sheet is open.
    const auto choose = [self, sheetRef](const Asset &asset) {
        if (*sheetRef)
            closeOverlayOf(*sheetRef);
        if (self)
            self->bindAccount(asset);
    };
    // Each account is drawn as the asset list draws it (icon, name, balance).
    const auto accountRow = [assets, choose](int i) -> QWidget * {
        return new AssetItemWidget(assets.at(i), choose);
    };
    auto *sheet = new SimpleOptionListSheet(
        names, QStringLiteral("选择关联账户"),
        [assets, choose](int i, const QString &) {
            if (i >= 0 && i < assets.size())
                choose(assets.at(i));
        },
        {}, accountRow);
    *sheetRef = sheet;
    base::showSheet(this, sheet);
}

void ImportPage::setBusy(bool on)
{
    m_busy = on;
    // The button is missing while no file is chosen; rebuild() reads m_busy when it makes the next
    // one.
    if (m_start)
        m_start->setLoading(on);
}

void ImportPage::startImport()
{
    if (m_busy || !m_file)
        return;
    if (!m_platform) {
        functions::toast(QStringLiteral("请选择导入来源"));
        return;
    }
    Run run;
    run.path = *m_file;
    run.platformId = m_platform->id.value_or(0);
    // -1 stands for "none chosen", for the book here and for the account below.
    run.bookId = m_book ? m_book->bookid.value_or(-1) : -1;
    run.assetId = m_asset ? m_asset->assetId.value_or(-1) : -1;
    run.filePick = m_filePick;
    // Set before the run begins: a second press then returns at the first test, and a run that
    // ends early finds the flag already there to clear.
    setBusy(true);
    async::startDetached(_uploadFile(run), "import run");
}

void ImportPage::onImportFailed()
{
    functions::toast(S::import_upload_failed());
    setBusy(false);
}

QCoro::Task<> ImportPage::_uploadFile(Run run)
{
    // Every step may outlive the page: each continuation checks it, and every end of the run
    // clears the busy flag, thrown errors included.
    QPointer<ImportPage> self(this);
    try {
        const auto token = co_await CommonAPI().getUploadToken(session_hooks::userIdOrEmpty(), 3);
        if (!self)
            co_return;
        // An answer without a usable token counts as a failure even when its code is 200.
        if (token.ec != 200 || !token.data || token.data->isEmpty()) {
            onImportFailed();
            co_return;
        }
        const std::optional<QString> key = functions::getUploadFileKey(3);
        // A named callback: g++ 12 mishandles a capturing lambda built inside the co_await
        // expression (its captures are destroyed twice).
        auto toasted = std::make_shared<bool>(false);
        std::function<void(double)> onProgress = [toasted](double progress) {
            if (progress >= 1 && !*toasted) {
                *toasted = true;
                functions::toast(QStringLiteral("上传成功，正在处理中..."));
            }
        };
        const std::optional<QString> stored =
            co_await object_upload::uploadFile(run.path, key.value_or(QString()), *token.data, onProgress);
        if (!self)
            co_return;
        if (!stored) {
            onImportFailed();
            co_return;
        }
        // Awaited inside the try block, so an error thrown while submitting ends in the same
        // handler as a failed upload.
        co_await _waitImportResult(*stored, run);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("import failed: ") + QString::fromUtf8(e.what()));
        if (!self)
            co_return;
        functions::toast(QStringLiteral("Upload Error: ") + QString::fromUtf8(e.what()));
        setBusy(false);
    }
}

QCoro::Task<> ImportPage::_waitImportResult(QString key, Run run)
{
    QPointer<ImportPage> self(this);
    // The repeat check: 8888 carries an inner code in its message; 8001 is a file imported before.
    auto repeatCheck = [self, filePick = run.filePick](qint64 code, const QString &message) {
        if (code != 8888)
            return false;
        // Stays 0 when the message is not a JSON object with an integer code, so such an answer is
        // not taken as a repeat. Code 8888 with the message {"code":8001} is one: the tips are
        // shown and the check returns true.
        qint64 inner = 0;
        try {
            const Json j = json_utils::parseBounded(message.toStdString());
            if (!j.is_object() || !j.contains("code") || !j["code"].is_number_integer())
                throw std::runtime_error("no integer code");
            inner = j["code"].get<qint64>();
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("repeat check: ") + QString::fromUtf8(e.what()));
        }
        if (inner != 8001)
            return false;
        if (self)
            self->_showRepeatTips(filePick);
        return true;
    };
    const auto res =
        co_await ImportAPI().submit(session_hooks::userIdOrEmpty(), run.bookId, key, _getFileName(run.path),
                                    run.platformId, run.assetId, repeatCheck);
    if (!self)
        co_return;
    // Cleared for success, refusal and repeat alike. After a plain refusal the file and source
    // stay chosen, so the user can start again.
    setBusy(false);
    if (res.ec == 200) {
        // A file picked while the run was out waits for its own run.
        if (m_filePick == run.filePick) {
            m_file.reset();
            m_platform.reset();
            rebuild();
        }
        // The preview opens even if a newer file was picked meanwhile, since the pack still needs
        // an answer. It accepts an empty result and shows an error text for it.
        base::gotoPage(this, new ImportPreviewPage(res.data));
    }
}

void ImportPage::_showRepeatTips(std::optional<int> filePick)
{
    // With no filePick the file is cleared unconditionally. A run started at pick 3 while
    // m_filePick is now 4 leaves the newer file alone, and just the tips are shown.
    if (!filePick || *filePick == m_filePick) {
        m_file.reset();
        rebuild();
    }
    BaseTipsListSheet::Buttons b;
    b.confirmText = S::common_i_see();
    b.onConfirm = [](BaseTipsListSheet *sheet) { closeOverlayOf(sheet); };
    auto *sheet = new TileTipsListSheet(
        S::import_failed(),
        {TileItem{S::import_upload_repeat_alert(), S::import_upload_repeat_alert_msg(), helpUrl("/ic_import_repeat_alert2.svg")},
         TileItem{S::import_upload_repeat_how(), S::import_upload_repeat_how_msg(), helpUrl("/ic_import_repeat_how2.svg")}},
        b);
    sheet->setObjectName(QStringLiteral("importRepeatTips"));
    base::showSheet(this, sheet);
}
