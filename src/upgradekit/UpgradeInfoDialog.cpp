/*
 * Shows the change log of the running build as a scrolling sheet. The constructor builds a title
 * row, then walks the groups in a fixed order, adding a heading and one dotted line per entry.
 * Texts, headings and colours come from static functions keyed by the group, so they can be read
 * without a dialog. The size methods measure the scrolled body instead of the scroll area, so that
 * the sheet can ask for its full content height.
 */
#include "upgradekit/UpgradeInfoDialog.h"

#include "deploy_config.h"
#include "texts/S.h"
#include "ui/base/Overlay.h"
#include "ui/base/WebPage.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "utils/DeviceUtils.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The title row: a tap anywhere but on its link closes the sheet.
class TitleRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Qt sends the release to the widget that took the press, even when the pointer has left it.
    // The rect test lets the user cancel by dragging off the row before letting go.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (rect().contains(e->position().toPoint()))
            closeOverlayOf(this);
    }
    // QWidget ignores a press by default, which would pass it to the parent and the release with
    // it. Accepting it here is what makes mouseReleaseEvent arrive.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
};

// The colour is fixed at construction, since a group's colour does not depend on the theme.
class Dot : public QWidget {
public:
    Dot(const QColor &c, QWidget *parent)
        : QWidget(parent)
        , m_color(c)
    {
        setFixedSize(4, 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// Settled at compile time, so _fixLogs adds its extra line only in iOS builds.
bool isIOS()
{
#if defined(Q_OS_IOS)
    return true;
#else
    return false;
#endif
}
} // namespace

// The result is put into the "group" property of headings and lines, which tells apart widgets
// that share one object name. A value outside the enum gives an empty string.
QString changeLogGroupName(ChangeLogGroup g)
{
    switch (g) {
    case ChangeLogGroup::newlog: return QStringLiteral("ChangeLogGroup.newlog");
    case ChangeLogGroup::optlog: return QStringLiteral("ChangeLogGroup.optlog");
    case ChangeLogGroup::fixlog: return QStringLiteral("ChangeLogGroup.fixlog");
    }
    return {};
}

QStringList UpgradeInfoDialog::_newLogs() { return {QStringLiteral("分期增加按照开始时间排序")}; }

// The last line concerns desktop devices only, so the length of the list depends on the device.
QStringList UpgradeInfoDialog::_optimizeLogs()
{
    QStringList lines{QStringLiteral("账本封面图被拉伸"), QStringLiteral("资产详情页操作改进"),
                      QStringLiteral("本位币变更后，账单汇总显示兼容"),
                      QStringLiteral("退款选择日期时，可以快速选择今天、昨天、前天"),
                      QStringLiteral("已经隐藏的账户，在记账时点击分类后，不自动加载")};
    if (DeviceUtils::isPCDevice())
        lines.append(QStringLiteral("未支持的第三方登录增加引导"));
    return lines;
}

QStringList UpgradeInfoDialog::_fixLogs()
{
    QStringList lines{QStringLiteral("部分异常问题"), QStringLiteral("账单图片添加时异常"),
                      QStringLiteral("债务借入汇总显示错误"), QStringLiteral("特殊字符导致搜索账单不显示"),
                      QStringLiteral("首页横屏时，滑动资产或预算显示异常")};
    if (isIOS())
        lines.append(QStringLiteral("小组件自定义起始日后，月份显示错误"));
    return lines;
}

// A new group needs a case here and in changeLogGroupName, headingOf and colorOf, and a place in
// the constructor's loop; otherwise it yields empty results or is not shown.
QStringList UpgradeInfoDialog::linesOf(ChangeLogGroup g)
{
    switch (g) {
    case ChangeLogGroup::newlog: return _newLogs();
    case ChangeLogGroup::optlog: return _optimizeLogs();
    case ChangeLogGroup::fixlog: return _fixLogs();
    }
    return {};
}

QString UpgradeInfoDialog::headingOf(ChangeLogGroup g)
{
    switch (g) {
    case ChangeLogGroup::newlog: return S::change_log_type_add();
    case ChangeLogGroup::optlog: return S::change_log_type_optimized();
    case ChangeLogGroup::fixlog: return S::change_log_type_fixed();
    }
    return {};
}

// Opaque fixed colours for the dots; a value outside the enum gives an invalid QColor.
QColor UpgradeInfoDialog::colorOf(ChangeLogGroup g)
{
    switch (g) {
    case ChangeLogGroup::newlog: return argb(0xFF25B87A);
    case ChangeLogGroup::optlog: return argb(0xFF3792FA);
    case ChangeLogGroup::fixlog: return argb(0xFFEB595E);
    }
    return {};
}

QString UpgradeInfoDialog::historyUrl()
{
    QString host = QString::fromUtf8(deploy::kVersionHistoryHost);
    // All trailing slashes go, so the path below joins with exactly one: "host//" becomes
    // "host/clientweb/versionintro".
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + QStringLiteral("/clientweb/versionintro");
}

// The body is filled completely before setWidget hands it to the scroll area, which owns it from
// then on. Rows are created with the dialog as parent and move to the body when its layout takes
// them.
UpgradeInfoDialog::UpgradeInfoDialog(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("upgradeInfoDialog"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sheet's panel paints the card colour behind the list.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    m_body = new QWidget;
    m_body->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(m_body);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);
    col->addWidget(_buildTitle());
    for (ChangeLogGroup g : {ChangeLogGroup::newlog, ChangeLogGroup::optlog, ChangeLogGroup::fixlog}) {
        const QStringList lines = linesOf(g);
        // A group without lines is skipped before its heading is made, so no heading stands alone.
        if (lines.isEmpty())
            continue;
        col->addWidget(_buildGroup(g));
        for (const QString &line : lines)
            col->addWidget(buildLine(g, line));
    }
    // Takes up spare height when the sheet is taller than its content, so the lines keep their
    // spacing.
    col->addStretch(1);
    m_scroll->setWidget(m_body);
}

// Also sets m_history, which stays null until this has run; historyButton() returns it.
QWidget *UpgradeInfoDialog::_buildTitle()
{
    auto *row = new TitleRow(this);
    row->setObjectName(QStringLiteral("changeLogTitleRow"));
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(16, 12, 8, 8);
    auto *title = new StyledLabel(S::change_log_title(),
                                  [](const Theme &t) { return t.bodyMedium.withSize(18).withWeight(700); }, row);
    title->setObjectName(QStringLiteral("changeLogTitle"));
    // The title takes the spare width, pushing the history link to the end of the row.
    l->addWidget(title, 1);
    m_history = new KitButton(S::change_log_all(), KitButton::Kind::Text, row);
    m_history->setObjectName(QStringLiteral("changeLogAll"));
    connect(m_history, &KitButton::activated, this,
            [this] { base::openWebPage(this, S::app_version_history(), historyUrl()); });
    l->addWidget(m_history);
    return row;
}

QWidget *UpgradeInfoDialog::_buildGroup(ChangeLogGroup g)
{
    auto *heading = new StyledLabel(headingOf(g), [](const Theme &t) { return t.bodyMedium.withSize(16).withWeight(600); },
                                    this);
    heading->setObjectName(QStringLiteral("changeLogGroup"));
    heading->setProperty("group", changeLogGroupName(g));
    heading->setContentsMargins(16, 8, 16, 0);
    return heading;
}

// Builds a row of a coloured dot and a wrapping text. The dot needs a box of its own because the
// layout can align only the box, while the dot is placed by hand inside it.
QWidget *UpgradeInfoDialog::buildLine(ChangeLogGroup g, const QString &text)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("changeLogLine"));
    row->setProperty("group", changeLogGroupName(g));
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(16, 6, 16, 6);
    l->setSpacing(12);
    // Created before the dot's box, because the box takes its height from this label's font.
    auto *label = new StyledLabel(text, roles::bodyMedium, row);
    // The dot sits level with the first line of a wrapped text.
    auto *dotBox = new QWidget(row);
    dotBox->setFixedSize(4, QFontMetrics(label->font()).height());
    auto *dot = new Dot(colorOf(g), dotBox);
    // Centres the dot in one text line: with a line height of 20 it sits at (20 - 4) / 2 = 8.
    dot->move(0, (dotBox->height() - dot->height()) / 2);
    l->addWidget(dotBox, 0, Qt::AlignTop);
    label->setWordWrap(true);
    l->addWidget(label, 1);
    return row;
}

// The preferred width is 400, with the height the content needs once wrapped at that width.
QSize UpgradeInfoDialog::sizeHint() const { return {400, heightForWidth(400)}; }

// Asks the body's layout directly, as a scroll area's own hint does not grow with its content. If
// nothing in the layout wraps, the height does not depend on the width and the plain hint is
// enough.
int UpgradeInfoDialog::heightForWidth(int w) const
{
    QLayout *l = m_body->layout();
    return l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
}
