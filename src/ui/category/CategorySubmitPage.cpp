/*
 * Runs a form that creates or changes categories, with a name row on top and a catalogue of icons
 * in groups below. initData() shows the stored catalogue, refreshData() fetches a newer one when
 * needed, and both hand it to onGetData(), which redraws groups and grid. A tap on an icon fills
 * the name row in single mode or toggles an entry of m_chosenIcons in multiple mode. submit() then
 * starts the coroutine for that mode. The page can be closed while a coroutine waits, so each one
 * checks a QPointer to it before touching members again.
 */
#include "ui/category/CategorySubmitPage.h"

#include "core/async/Detach.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/base/textformatter/CharacterLimitValidator.h"
#include "ui/category/CategoryItem.h"
#include "ui/category/ManagePresenter.h"
#include "ui/common/Decorations.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/PullToRefresh.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Per-user key, set once the person confirms the tips on choosing several icons;
// showMultipleTips() stays silent from then on.
const char *kMultiTipsFlag = "category_multi_showv2";

// A group name in the list at the start of the icon area.
class GroupButton : public QAbstractButton {
public:
    // Whether it is chosen is fixed here; another group is marked by building new buttons in
    // rebuildGroups().
    GroupButton(const QString &name, bool chosen) : m_chosen(chosen)
    {
        setText(name);
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
    }
    bool isChosen() const { return m_chosen; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        if (m_chosen) {
            QColor bg = t.secondary;
            bg.setAlphaF(0.1);
            p.fillRect(rect(), bg);
        }
        QFont f = pixelFont(14, m_chosen ? 700 : 0);
        p.setFont(f);
        p.setPen(m_chosen ? t.secondary : t.bodyMedium.color);
        // The 4 pixel inset on both sides is the 8 taken off the width for eliding, so a long name
        // ends in dots inside the box.
        p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignCenter,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, width() - 8));
    }

private:
    bool m_chosen;
};

} // namespace

// The order matters: buildTop() fills m_topLayout, and rebuildGrid() uses m_area, m_gridScroll and
// m_spinner, so those must exist before the calls at the end.
CategorySubmitPage::CategorySubmitPage(const CategorySubmitArgs &args, QWidget *parent)
    : BasePage(parent), m_args(args)
{
    // Set before buildTop(), which draws the icon in the name row. m_iconGroup and m_iconIndex
    // stay -1, since the edited icon is not tied to a cell of the catalogue.
    if (m_args.edit)
        m_icon = m_args.edit->icon;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options o;
    o.title = title();
    m_save = qobject_cast<QAbstractButton *>(
        KLAppBar::buildSimpleBarAction([this] { submit(); }, KIcon::Check, QString(), S::common_save()));
    o.actions << m_save;
    m_bar = new KLAppBar(o);
    col->addWidget(m_bar);

    m_top = new QWidget;
    m_topLayout = new QVBoxLayout(m_top);
    m_topLayout->setContentsMargins(0, 0, 0, 0);
    m_topLayout->setSpacing(0);
    col->addWidget(m_top);
    buildTop();

    auto *heading = new QWidget;
    auto *hl = new QVBoxLayout(heading);
    hl->setContentsMargins(16, 16, 16, 8);
    hl->setSpacing(2);
    hl->addWidget(new StyledLabel(S::category_submit_icon(),
                                  [](const Theme &t) { return t.bodyMedium.withWeight(600); }));
    hl->addWidget(new StyledLabel(S::category_submit_icon_hint(), roles::hint));
    col->addWidget(heading);

    auto *area = new QWidget;
    m_area = new QHBoxLayout(area);
    m_area->setContentsMargins(0, 0, 0, 0);
    m_area->setSpacing(0);
    m_groupScroll = category_item::plainScrollArea();
    m_gridScroll = category_item::plainScrollArea();
    m_gridHolder = new QWidget;
    auto *holder = new QVBoxLayout(m_gridHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    holder->addWidget(m_gridScroll);
    auto *spinner = new ActivityIndicator(24);
    spinner->setColor(AppTheme::current().secondary);
    m_spinner = spinner;
    holder->addWidget(m_spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    m_spinner->hide();
    // Starting shares of the width; rebuildGrid() replaces the 10 with the parts of the current
    // grid shape.
    m_area->addWidget(m_groupScroll, 2);
    m_area->addWidget(m_gridHolder, 10);
    new PullToRefresh(m_gridScroll, [this] { pullToRefresh(); });
    col->addWidget(area, 1);
    // No groups exist and nothing is loading yet, so this first grid holds the empty state until
    // initData() redraws it with the spinner.
    rebuildGroups();
    rebuildGrid();
}

CategorySubmitPage *CategorySubmitPage::open(QWidget *context, const CategorySubmitArgs &args)
{
    auto *page = new CategorySubmitPage(args);
    base::gotoPage(context, page);
    return page;
}

// An edit is named first; otherwise a parent in the arguments makes it a level-2 category.
QString CategorySubmitPage::title() const
{
    if (m_args.edit)
        return QStringLiteral("修改分类");
    return isSubCategory() ? QStringLiteral("添加二级分类") : QStringLiteral("添加一级分类");
}

void CategorySubmitPage::buildTop()
{
    // Saved before the field is removed, so the text survives multiple mode, which has no field.
    // Type "Tea", turn the switch on and off again, and "Tea" is back.
    if (m_name)
        m_typedName = m_name->text();
    base::clearLayout(m_topLayout);
    // Cleared with the widgets they pointed to. In multiple mode m_name and m_nameIcon stay null,
    // in an edit m_switch does, so other methods test them before use.
    m_switch = nullptr;
    m_name = nullptr;
    m_nameIcon = nullptr;
    if (isAdding()) {
        auto *sw = new KLSwitchWidget(m_multiple);
        m_switch = sw;
        // clicked() comes from a press, not from setChecked(), so the correction in setMultiple()
        // does not call back into this lambda.
        connect(sw, &QAbstractButton::clicked, this, [this](bool on) {
            // Re-built below: let the click finish first.
            QTimer::singleShot(0, this, [this, on] { setMultiple(on, true); });
        });
        OptionItem::Options o;
        o.title = S::category_submit_multiple();
        o.trailingWidget = sw;
        // The row toggles from the page's own state and asks for no tips, unlike a click on the
        // switch.
        o.onTap = [this] { setMultiple(!m_multiple, false); };
        m_topLayout->addWidget(new OptionItem(o));
    }
    if (m_args.parent) {
        auto *trailing = new QWidget;
        auto *tr = new QHBoxLayout(trailing);
        tr->setContentsMargins(0, 0, 0, 0);
        tr->setSpacing(8);
        tr->addWidget(new StyledLabel(m_args.parent->name.value_or(QString()), roles::bodyMedium));
        tr->addWidget(new CategoryIconView(m_args.parent->name, m_args.parent->icon, 34));
        OptionItem::Options o;
        o.title = QStringLiteral("一级分类");
        if (m_multiple)
            o.subTitle = QStringLiteral("选中的分类，将作为此分类下的二级分类");
        o.trailingWidget = trailing;
        m_topLayout->addWidget(new OptionItem(o));
    }
    if (!m_multiple) {
        auto *row = new CardBox;
        row->setObjectName(QStringLiteral("nameRow"));
        row->setCorners({});
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(16, 8, 16, 8);
        rl->setSpacing(12);
        rl->addWidget(new StyledLabel(isSubCategory() ? QStringLiteral("二级分类名称") : QStringLiteral("分类名称"),
                                      roles::bodyMedium));
        m_name = new QLineEdit;
        m_name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_name->setPlaceholderText(QStringLiteral("请输入分类名称"));
        // Counted in characters: a limit in UTF-16 units cut an emoji in half.
        m_name->setValidator(new CharacterLimitValidator(kNameMaxLength, m_name));
        m_name->setFrame(false);
        m_name->setMinimumHeight(40);
        // The condition is "nothing typed and an edit": only then is the stored name used. When
        // adding, the field gets the typed text, which is empty on the first build.
        m_name->setText(m_typedName.isEmpty() && m_args.edit ? m_args.edit->name.value_or(QString()) : m_typedName);
        // Done only closes the keyboard: saving stays on the bar's button.
        connect(m_name, &QLineEdit::returnPressed, m_name, [this] { m_name->clearFocus(); });
        rl->addWidget(m_name, 1);
        m_nameIcon = new CategoryIconView(std::nullopt, std::nullopt, 34);
        m_nameIcon->setCategory(QString(), m_icon);
        // Hidden until an icon is known, so a new category starts without an empty badge.
        m_nameIcon->setVisible(m_icon.has_value() && !m_icon->isEmpty());
        rl->addWidget(m_nameIcon);
        m_topLayout->addWidget(row);
    }
}

// Moves between one category and several. A real change drops the icons chosen so far, in both
// directions, and rebuilds the top and the grid; a call with the present mode just brings the
// switch back in line with it. An edit ignores the call, as it concerns a single category.
void CategorySubmitPage::setMultiple(bool on, bool withTips)
{
    if (!isAdding())
        return;
    if (on != m_multiple) {
        m_multiple = on;
        m_chosenIcons.clear();
        buildTop();
        rebuildGrid();
    } else if (m_switch) {
        m_switch->setChecked(on);
    }
    if (on && withTips)
        showMultipleTips();
}

void CategorySubmitPage::onStart()
{
    initData();
}

// Shows the spinner, then reads the stored catalogue 250 ms later. The loading flag is set for
// that whole time, so a second call or a pull meanwhile does nothing.
void CategorySubmitPage::initData()
{
    if (m_catalogueLoading)
        return;
    m_catalogueLoading = true;
    rebuildGrid();
    QPointer<CategorySubmitPage> self(this);
    QTimer::singleShot(250, this, [self] {
        if (!self)
            return;
        const QList<CategoryIcon> cached = CategoryIconPresenter::getAll();
        // Lowered before onGetData(), whose grid would otherwise keep the spinner for an empty
        // catalogue. If a request follows, refreshData() raises it again.
        self->m_catalogueLoading = false;
        self->onGetData(cached);
        const bool stale = functions::isExpired(QString::fromLatin1(CategoryIconPresenter::kStampKey),
                                                CategoryIconPresenter::kRefreshIntervalMs);
        // One automatic request per opening; a pull asks again.
        if ((cached.isEmpty() || stale) && !self->m_triedServer) {
            // Set before the request and not reset by a failure, so a catalogue that stays empty
            // does not make the page ask by itself again.
            self->m_triedServer = true;
            async::startDetached(self->refreshData(), "category icons");
        }
    });
}

// Ignored while the stored catalogue is being read or a request is running, so requests do not
// overlap. The age of the catalogue plays no part here.
void CategorySubmitPage::pullToRefresh()
{
    if (m_catalogueLoading)
        return;
    async::startDetached(refreshData(), "category icons");
}

// Fetches the catalogue and falls back to the stored one when the answer is empty. Callers check
// m_catalogueLoading first; this coroutine sets it but does not test it.
QCoro::Task<> CategorySubmitPage::refreshData()
{
    QPointer<CategorySubmitPage> self(this);
    m_catalogueLoading = true;
    ++m_serverRequests;
    // With groups on screen the grid stays as it is during the request; without them it is redrawn
    // to show the spinner.
    if (m_groups.isEmpty())
        rebuildGrid();
    const QList<CategoryIcon> icons = co_await CategoryIconPresenter::refresh();
    if (!self)
        co_return;
    functions::recordExpire(QString::fromLatin1(CategoryIconPresenter::kStampKey));
    // Must fall before onGetData(): rebuildGrid() reads it to choose between the spinner and the
    // empty state when there are no groups.
    m_catalogueLoading = false;
    // A failed request keeps showing the cached catalogue.
    onGetData(icons.isEmpty() ? CategoryIconPresenter::getAll() : icons);
}

// Takes over a catalogue, stored or fresh, and redraws both columns. Icons chosen in multiple mode
// are dropped, since the new catalogue may not hold them.
void CategorySubmitPage::onGetData(const QList<CategoryIcon> &icons)
{
    m_groups = category_icons::group(icons);
    m_chosenIcons.clear();
    // The new catalogue may have fewer groups: group 5 of an old eight becomes group 0 when four
    // arrive. With no groups it is 0 as well, and rebuildGrid() checks that before indexing.
    if (m_group >= m_groups.size())
        m_group = 0;
    rebuildGroups();
    rebuildGrid();
}

void CategorySubmitPage::chooseGroup(int index)
{
    if (index < 0 || index >= m_groups.size() || index == m_group)
        return;
    m_group = index;
    rebuildGroups();
    rebuildGrid();
    // rebuildGrid() restores the old scroll position, which belongs to the previous group, so the
    // new one is moved to its top afterwards.
    m_gridScroll->verticalScrollBar()->setValue(0);
}

QList<QAbstractButton *> CategorySubmitPage::groupButtons() const
{
    QList<QAbstractButton *> out;
    if (QWidget *w = m_groupScroll->widget())
        for (GroupButton *b : w->findChildren<GroupButton *>())
            out << b;
    return out;
}

QList<CategoryItemCell *> CategorySubmitPage::iconCells() const
{
    if (QWidget *w = m_gridScroll->widget())
        return w->findChildren<CategoryItemCell *>();
    return {};
}

// Replaces the whole column, because a button cannot change its chosen state. The captured index
// goes through chooseGroup(), which checks it against the current groups.
void CategorySubmitPage::rebuildGroups()
{
    auto *content = new QWidget;
    auto *l = new QVBoxLayout(content);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    for (int i = 0; i < m_groups.size(); ++i) {
        auto *b = new GroupButton(m_groups.at(i).header.groupname.value_or(QString()), i == m_group);
        connect(b, &QAbstractButton::clicked, this, [this, i] { chooseGroup(i); });
        l->addWidget(b);
    }
    l->addStretch(1);
    // takeWidget() hands the old content back to the caller, so it has to be deleted here;
    // setWidget() makes the scroll area the owner of the new one.
    delete m_groupScroll->takeWidget();
    m_groupScroll->setWidget(content);
}

// Gives columns, icon size, cell width to height, and the grid's share of the width against the 2
// of the group list. The order of the tests decides: a landscape tablet 500 or more wide takes the
// six-column shape, because that test comes before the tablet one.
CategorySubmitPage::GridShape CategorySubmitPage::gridShape() const
{
    const QSizeF s = Responsive::windowSize(this);
    if (Responsive::isSmallPhone(s))
        return {3, 34, 1.3, 10};
    if (Responsive::isLandscape(s) && s.width() >= 500)
        return {6, 42, 2.0, 16};
    if (Responsive::isTablet(s))
        return {4, 42, 1.5, 10};
    return {4, 34, 1.0, 10};
}

void CategorySubmitPage::resizeEvent(QResizeEvent *e)
{
    BasePage::resizeEvent(e);
    const GridShape g = gridShape();
    // Columns and viewport width packed in one number: 4 columns at 300 pixels give 400300. A
    // resize that changes neither keeps the present grid.
    const int key = g.columns * 100000 + m_gridScroll->viewport()->width();
    if (key != m_lastGridKey)
        rebuildGrid();
}

// Draws the chosen group from scratch out of m_groups, m_chosenIcons and the grid shape. Whatever
// changes one of these has to call it, as cells do not update themselves.
void CategorySubmitPage::rebuildGrid()
{
    const GridShape g = gridShape();
    m_area->setStretch(0, 2);
    m_area->setStretch(1, g.parts);
    m_lastGridKey = g.columns * 100000 + m_gridScroll->viewport()->width();
    // The spinner stands for a load with nothing to show; a refresh over a visible catalogue goes
    // without it.
    const bool waiting = m_groups.isEmpty() && m_catalogueLoading;
    m_spinner->setVisible(waiting);
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(0);
    for (int c = 0; c < g.columns; ++c)
        grid->setColumnStretch(c, 1);
    // The 8 is the grid's left and right margin: a viewport of 308 with 4 columns gives 75. The
    // minimum of 40 holds while the viewport is still too narrow to measure.
    const int cellW = qMax(40, (m_gridScroll->viewport()->width() - 8) / g.columns);
    // The icon plus 24 pixels is the least height. Width 100 at ratio 2.0 would give 50, but an
    // icon of 42 raises it to 66.
    const int cellH = qMax(g.iconSize + 24, int(cellW / g.ratio));
    if (m_group < m_groups.size()) {
        const QList<CategoryIcon> &icons = m_groups.at(m_group).icons;
        for (int i = 0; i < icons.size(); ++i) {
            const CategoryIcon &icon = icons.at(i);
            bool selected = false;
            // Compared by icon and name together, the same pair that onClickItem() uses to take an
            // entry out. In single mode no cell is marked; the name row shows the choice.
            if (m_multiple)
                for (const CategoryIcon &c : m_chosenIcons)
                    selected = selected || (c.icon == icon.icon && c.name == icon.name);
            CategoryItemCell::Options o;
            o.name = icon.name;
            o.icon = icon.icon;
            o.selected = selected;
            o.iconSize = g.iconSize;
            o.height = cellH;
            auto *cell = new CategoryItemCell(o);
            // The group is captured with the index, so a click means the cell as it was drawn,
            // even if m_group has changed since.
            const int group = m_group;
            connect(cell, &QAbstractButton::clicked, this, [this, group, i] { onClickItem(group, i); });
            grid->addWidget(cell, i / g.columns, i % g.columns);
        }
    }
    if (m_groups.isEmpty() && !m_catalogueLoading)
        grid->addWidget(buildDefaultEmpty(), 0, 0, 1, g.columns);
    // The row after the last one takes the spare height, which keeps a short group at the top.
    grid->setRowStretch(grid->rowCount(), 1);
    // Read before the content is swapped and set again after it, so marking an icon far down does
    // not jump to the top. The scroll bar limits the value to the new range.
    const int scroll = m_gridScroll->verticalScrollBar()->value();
    delete m_gridScroll->takeWidget();
    m_gridScroll->setWidget(content);
    m_gridScroll->verticalScrollBar()->setValue(scroll);
}

// In multiple mode a tap adds the icon or takes it out again. In single mode it becomes the
// category's icon and, for a new category, its suggested name.
void CategorySubmitPage::onClickItem(int group, int index)
{
    if (group < 0 || group >= m_groups.size() || index < 0 || index >= m_groups.at(group).icons.size())
        return;
    const CategoryIcon icon = m_groups.at(group).icons.at(index);
    if (m_multiple) {
        bool removed = false;
        for (int k = 0; k < m_chosenIcons.size(); ++k)
            if (m_chosenIcons.at(k).icon == icon.icon && m_chosenIcons.at(k).name == icon.name) {
                m_chosenIcons.removeAt(k);
                removed = true;
                break;
            }
        if (!removed)
            m_chosenIcons.append(icon);
        rebuildGrid();
        return;
    }
    // A second tap on the same cell does nothing, so a name the person has changed since the first
    // tap is not overwritten.
    if (group == m_iconGroup && index == m_iconIndex)
        return;
    m_icon = icon.icon;
    m_iconGroup = group;
    m_iconIndex = index;
    if (m_nameIcon) {
        m_nameIcon->setCategory(QString(), m_icon);
        m_nameIcon->setVisible(m_icon && !m_icon->isEmpty());
    }
    // An edit keeps its name and takes the icon alone. setText() bypasses the validator, so the
    // catalogue's name is cut to the limit here.
    if (isAdding() && m_name) {
        m_name->setText(
            CharacterLimitValidator::leftCharacters(icon.name.value_or(QString()), kNameMaxLength));
        m_name->setCursorPosition(int(m_name->text().size()));
    }
}

// An edit gives its own book even when that is empty. A parent without a book, in contrast, falls
// through to the page's argument.
std::optional<qint64> CategorySubmitPage::targetBookId() const
{
    if (m_args.edit)
        return m_args.edit->bookId;
    if (m_args.parent && m_args.parent->bookId)
        return m_args.parent->bookId;
    return m_args.bookId;
}

qint64 CategorySubmitPage::targetType() const
{
    // The openers of an edit or of a new child give no type: a child is always of its parent's.
    if (m_args.edit)
        return m_args.edit->type.value_or(m_args.type);
    if (m_args.parent)
        return m_args.parent->type.value_or(m_args.type);
    return m_args.type;
}

// Chooses the path by mode. The guard covers both, because each coroutine raises m_submitting once
// it goes to the server.
void CategorySubmitPage::submit()
{
    if (m_submitting)
        return;
    if (m_multiple) {
        onSubmitMultiple();
        return;
    }
    async::startDetached(onSubmit(), "category submit");
}

// Saves one category, new or edited, and closes the page on success. Broken characters go first,
// then outer spaces, then the cut to the limit, so spaces around a name do not use up its length.
QCoro::Task<> CategorySubmitPage::onSubmit()
{
    // Half of a surrogate pair (an input method that sent an emoji in two steps and stopped after
    // the first) is no character: the server would store it as "?".
    const QString name =
        m_name
            ? CharacterLimitValidator::leftCharacters(
                  CharacterLimitValidator::withoutBrokenCharacters(m_name->text()).trimmed(), kNameMaxLength)
            : QString();
    if (name.isEmpty()) {
        functions::toast(QStringLiteral("请输入分类名称"));
        co_return;
    }
    // An edit names the category's own parent: a save without one would make a child a parent.
    qint64 parentId = -1;
    // Here -1 means no parent. An explicit parent wins; an edit of a child of category 3 sends 3,
    // and a new level-1 category sends -1.
    if (m_args.parent)
        parentId = m_args.parent->id.value_or(-1);
    else if (m_args.edit)
        parentId = m_args.edit->parentid.value_or(-1);
    // An id of -1 goes with a new category; an edit passes the stored id.
    const qint64 id = m_args.edit ? m_args.edit->id.value_or(-1) : -1;
    QPointer<CategorySubmitPage> self(this);
    // Raised after the name check, whose early return would otherwise leave the save button
    // blocked.
    m_submitting = true;
    const bool ok =
        co_await ManagePresenter::submit(targetBookId(), parentId, id, name, m_icon, targetType());
    if (!self)
        co_return;
    // Lowered before the result is looked at, so after a failure the page stays open with its text
    // and can be saved again.
    m_submitting = false;
    if (!ok)
        co_return;
    functions::toast(isAdding() ? QStringLiteral("添加成功") : QStringLiteral("修改成功"));
    if (m_name)
        m_name->clearFocus();
    base::popPage(this);
}

// Checks the choice before sending it: none gives a toast, one to seven go at once, eight or more
// ask for confirmation first.
void CategorySubmitPage::onSubmitMultiple()
{
    if (m_chosenIcons.isEmpty()) {
        functions::toast(QStringLiteral("请选择要添加的分类"));
        return;
    }
    if (m_chosenIcons.size() < 8) {
        async::startDetached(submitMultipleCategory(), "category submit");
        return;
    }
    platform_utils::DialogReactArgs a;
    QPointer<CategorySubmitPage> self(this);
    // The page may be gone by the time the dialog is answered, so the callback checks its pointer.
    // The icons are read from m_chosenIcons when the save starts.
    a.confirmCallback = [self] {
        if (self)
            async::startDetached(self->submitMultipleCategory(), "category submit");
    };
    platform_utils::showDialogReact(this, S::common_tips(),
                                    QStringLiteral("确定要添加选中的 ") + QString::number(m_chosenIcons.size())
                                        + QStringLiteral(" 个分类吗？"),
                                    a);
}

QCoro::Task<> CategorySubmitPage::submitMultipleCategory()
{
    // Tested again here, because the confirmation dialog comes in without passing through
    // submit().
    if (m_submitting)
        co_return;
    m_submitting = true;
    QPointer<CategorySubmitPage> self(this);
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, false);
    const qint64 parentId = m_args.parent ? m_args.parent->id.value_or(-1) : -1;
    const ManagePresenter::MultipleResult r =
        co_await ManagePresenter::submitMultiple(targetBookId(), parentId, m_chosenIcons, targetType());
    // Comes before the check of the page, so the loading overlay is closed even if the page went
    // away during the request. It has its own pointer since it can vanish first.
    if (loading)
        loading->dismiss();
    if (!self)
        co_return;
    m_submitting = false;
    if (!r.success)
        co_return;
    // A successful save can still report icons that were repeats. Entries that are not objects or
    // do not parse are skipped, and an absent list counts as no repeats.
    QList<CategoryIcon> repeats;
    if (r.repeats && r.repeats->is_array())
        for (const auto &item : *r.repeats)
            if (item.is_object())
                if (std::optional<CategoryIcon> i = CategoryIcon::fromJson(item))
                    repeats.append(*i);
    // Without repeats the page closes. Otherwise it stays open with the choice emptied, so the
    // next save does not send the same icons again, and the repeats are listed in a sheet.
    if (repeats.isEmpty()) {
        base::popPage(this);
        co_return;
    }
    m_chosenIcons.clear();
    rebuildGrid();
    showRepeat(repeats);
}

void CategorySubmitPage::showRepeat(const QList<CategoryIcon> &repeats)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("repeatSheet"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(8);
    col->addWidget(new StyledLabel(S::category_submit_repeat(),
                                   [](const Theme &t) { return t.bodyMedium.withSize(18).withWeight(600); }));
    col->addWidget(new StyledLabel(S::category_submit_repeat_hint(), roles::hint));
    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    // Four cells in a row: entry 5 lands in row 1, column 1, both counted from 0.
    for (int i = 0; i < repeats.size(); ++i) {
        CategoryItemCell::Options o;
        o.name = repeats.at(i).name;
        o.icon = repeats.at(i).icon;
        o.height = 64;
        auto *cell = new CategoryItemCell(o);
        // The cells are for looking at, so they let the mouse through.
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        grid->addWidget(cell, i / 4, i % 4);
    }
    col->addLayout(grid);
    auto *ok = new KitButton(S::common_i_see(), KitButton::Kind::Filled);
    ok->setFill(AppTheme::current().secondary);
    ok->setTextColor(AppTheme::current().onSecondary);
    ok->setRadius(8);
    ok->setMinHeight(44);
    connect(ok, &KitButton::activated, content, [content] { closeOverlayOf(content); });
    col->addWidget(ok);
    base::showSheet(this, content);
}

// Shows the tips until they have been confirmed once. With no cancel button and no closing by the
// barrier, the confirm button is what stores the flag, and its callback uses nothing of the page.
void CategorySubmitPage::showMultipleTips()
{
    if (KV::getUserBool(QString::fromLatin1(kMultiTipsFlag)))
        return;
    platform_utils::DialogReactArgs a;
    a.withCancel = false;
    a.barrierDismissible = false;
    a.confirmText = S::common_i_see();
    a.confirmCallback = [] { KV::saveUserBool(QString::fromLatin1(kMultiTipsFlag), true); };
    platform_utils::showDialogReact(this, S::common_tips(), S::category_multiple_select_tips(), a);
}
