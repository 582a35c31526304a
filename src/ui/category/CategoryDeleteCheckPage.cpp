/*
 * Deletes a category that still has bills, after the user has chosen another category to take them
 * over. openPicker shows the chooser, chooseNewCategory stores the result in m_new, and rebuild
 * draws the page again from that state. The delete button exists only once m_new is set. It leads
 * through doDelete, which refuses a missing choice or a second run, to runDelete, which sends both
 * ids and closes the page on success.
 */
#include "ui/category/CategoryDeleteCheckPage.h"

#include "core/async/Detach.h"
#include "core/functions.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/category/ChooseCategorySheetWidget.h"
#include "ui/category/ManagePresenter.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QString kChooseAnother = QStringLiteral("请选择一个新的份分类来存放账单");

// The arrow at the end of a row that opens a chooser.
class TargetArrow : public QWidget {
public:
    // The colour is fixed for the arrow's lifetime; rebuild makes a new arrow when the choice, and
    // with it the colour, changes.
    explicit TargetArrow(const QColor &c) : m_c(c) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        icons::paint(p, QRectF(rect()), KIcon::ChevronRight, m_c, 1.6);
    }

private:
    QColor m_c;
};

} // namespace

CategoryDeleteCheckPage::CategoryDeleteCheckPage(const Category &category, qint64 billCount, QWidget *parent)
    : BasePage(parent), m_category(category), m_count(billCount)
{
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(0);
    m_col->addWidget(new KLAppBar(QStringLiteral("分类管理")));
    // The app bar stays in m_col for good, and rebuild replaces only the content below it.
    rebuild();
}

CategoryDeleteCheckPage *CategoryDeleteCheckPage::open(QWidget *context, const Category &category, qint64 billCount)
{
    auto *page = new CategoryDeleteCheckPage(category, billCount);
    base::gotoPage(context, page);
    return page;
}

void CategoryDeleteCheckPage::rebuild()
{
    const Theme &t = AppTheme::current();
    // The old content leaves the layout at once, so that it takes no room beside the new one. It
    // is destroyed later, in case one of its own handlers is still running.
    if (m_content) {
        m_col->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = new QWidget;
    auto *col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 12, 0, 16);
    col->setSpacing(0);

    OptionItem::Options deleted;
    deleted.title = QStringLiteral("删除的分类");
    deleted.trailingWidget =
        new StyledLabel(m_category.name.value_or(QString()), StyledLabel::fixed(t.bodyMedium.withColor(t.secondary)));
    col->addWidget(new OptionItem(deleted));

    auto *trailing = new QWidget;
    auto *tl = new QHBoxLayout(trailing);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(4);
    // The hint colour marks the row as still empty; text and arrow change colour together once a
    // category is chosen.
    const QColor c = m_new ? t.secondary : t.hintColor;
    tl->addWidget(new StyledLabel(m_new ? m_new->name.value_or(QString()) : QStringLiteral("请选择"),
                                  StyledLabel::fixed(t.bodyMedium.withColor(c))));
    tl->addWidget(new TargetArrow(c));
    OptionItem::Options target;
    target.title = QStringLiteral("迁移到新的分类");
    target.trailingWidget = trailing;
    target.onTap = [this] { openPicker(); };
    target.lastInGroup = true;
    auto *targetRow = new OptionItem(target);
    m_targetRow = targetRow;
    col->addWidget(targetRow);

    auto *hint = new StyledLabel(QStringLiteral("此分类下已经有 ") + QString::number(m_count)
                                     + QStringLiteral(" 条账单了，如果删除，请给这些账单选择一个新的分类"),
                                 [](const Theme &th) { return base::buildHintTextStyle(th, std::nullopt, 14); });
    hint->setWordWrap(true);
    hint->setContentsMargins(16, 12, 16, 24);
    col->addWidget(hint);

    // The old button goes away with the old content, so the pointer is cleared first. It stays
    // null while nothing is chosen, which is why runDelete tests it.
    m_delete = nullptr;
    if (m_new) {
        ProcessButton::Options o;
        o.text = QStringLiteral("确定删除");
        o.bgColor = t.errorColor;
        o.textColor = Qt::white;
        o.roundCorner = 8;
        // A button created while a deletion is running starts out in its loading state.
        o.loading = m_deleting;
        o.onPressed = [this] { doDelete(); };
        m_delete = new ProcessButton(o);
        auto *wrap = new QHBoxLayout;
        wrap->setContentsMargins(16, 0, 16, 0);
        wrap->addWidget(m_delete);
        col->addLayout(wrap);
    }
    col->addStretch(1);
    m_col->addWidget(m_content, 1);
}

void CategoryDeleteCheckPage::openPicker()
{
    ChooseCategorySheetWidget::Args a;
    a.title = QStringLiteral("选择新分类");
    a.bookId = m_category.bookId;
    a.type = m_category.type.value_or(0);
    a.levels = 2;
    // The category being deleted is left out of the choices, since its bills have to go somewhere
    // else.
    a.excludedIds = {m_category.id.value_or(0)};
    QPointer<CategoryDeleteCheckPage> self(this);
    // The callback is built before the sheet exists, so both share a holder that is filled when
    // show() returns.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    a.onSelect = [self, sheetRef](const Category &chosen) {
        if (*sheetRef)
            closeOverlayOf(*sheetRef);
        if (self)
            self->chooseNewCategory(chosen);
    };
    *sheetRef = ChooseCategorySheetWidget::show(this, a);
}

void CategoryDeleteCheckPage::chooseNewCategory(const Category &chosen)
{
    // Checked again here, whatever the chooser offered. Two ids that are both unset also compare
    // equal, so a choice without an id is refused when the deleted category has none either.
    if (chosen.id == m_category.id) {
        functions::toast(kChooseAnother);
        return;
    }
    m_new = chosen;
    rebuild();
}

void CategoryDeleteCheckPage::doDelete()
{
    // The choice is tested first because runDelete reads m_new without checking it.
    if (!m_new) {
        functions::toast(kChooseAnother);
        return;
    }
    if (m_deleting)
        return;
    async::startDetached(runDelete(), "category delete");
}

QCoro::Task<> CategoryDeleteCheckPage::runDelete()
{
    // The page may be closed while the server is working, so its members are off limits after the
    // wait until this pointer has been tested.
    QPointer<CategoryDeleteCheckPage> self(this);
    m_deleting = true;
    if (m_delete)
        m_delete->setLoading(true);
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, true);
    // A request that fails gives false, the same as a refusal, so both are handled by one path
    // below.
    const bool ok = co_await async::awaitLogged(ManagePresenter::deleteCategory(m_category.id.value_or(0),
                                                                                m_new->id.value_or(-1),
                                                                                m_category.type.value_or(0)),
                                                false, QStringLiteral("category delete failed: "));
    // Done before the test on the page, so the loading overlay is dismissed even if the page has
    // gone in the meantime.
    if (loading)
        loading->dismiss();
    if (!self)
        co_return;
    // Reset whatever the outcome, as doDelete turns away every call while it is set.
    m_deleting = false;
    if (m_delete)
        m_delete->setLoading(false);
    // On failure the page stays open with the chosen category kept, and the user can press delete
    // again.
    if (ok)
        base::popPage(this);
}
