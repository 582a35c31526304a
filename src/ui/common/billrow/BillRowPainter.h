#pragma once
#include "bean/Bill.h"
#include "bean/ImportBill.h"
#include "bean/billlist/AbsBillGroup.h"
#include "ui/theme/Theme.h"

#include <QRect>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

// The one look of a bill in every list: painted, so long lists need no widget per bill.
namespace bill_item {

struct RowOptions {
    bool showDate = false;
    bool fullDate = false;
    bool withDivider = true;
    bool canClick = true;
    bool checkBox = false; // leads with a check box instead of the dot
    bool checked = false;
    bool inAssetList = false; // the row stands in one asset's list: it names the bill's book
    // Whose list it is, for marking other members' bills; absent: the logged-in user. Rows made
    // on a worker name it, as the session is the GUI thread's.
    std::optional<QString> viewer;
    bool operator==(const RowOptions &) const = default;
};

constexpr int kRowHeightOneLine = 52;
constexpr int kRowHeightTwoLines = 64;
constexpr int kGroupHeaderHeight = 40;

// The texts of the second line of a row, in order (date, flag label, picture mark, other member
// mark, remark part); exposed for tests.
struct SecondLine {
    QString date;
    QString flagLabel;
    bool picture = false;
    bool otherMember = false;
    bool unsynced = false;
    QString remark;
    bool isEmpty() const { return date.isEmpty() && flagLabel.isEmpty() && !picture && !otherMember && !unsynced && remark.isEmpty(); }
};
SecondLine secondLineOf(const Bill &bill, const RowOptions &o);
// The book label under the title; empty when the row shows none.
QString bookLabelOf(const Bill &bill, const RowOptions &o);

// The picture thumbnail of rows: the small form of a picture key (a full address stays as it is),
// painted cover-filled into a rounded square; a placeholder until the picture has loaded.
constexpr int kRowThumbSize = 12;
QUrl thumbnailUrl(const QString &key);
void paintBillImage(QPainter &p, const QRectF &box, qreal radius, const QString &key);
// The same thumbnail as a view (rows and sheets built of widgets): a square of size with
// marginRight of space after it; with onTap it is tappable.
QWidget *buildBillImageItem(const QString &key, int size, qreal radius, int marginRight = 2,
                            std::function<void()> onTap = {});
// Two people: a bill recorded by another member, and the member count of a shared book.
void paintPeopleIcon(QPainter &p, const QRectF &box, const QColor &c);
QString flagLabelShort(const Bill &bill);

int billRowHeight(const Bill *bill, const RowOptions &o);
// A row with a check box: whether a tap at x (from the row's left edge) falls on the box's column,
// where it toggles the box instead of opening the bill.
bool onCheckBox(int x);
void paintBillRow(QPainter &p, const QRect &r, const Bill *bill, const RowOptions &o, const Theme &t);
// Where the remark of a row's second line must end (from left to right, the line's room) so the
// detail after it keeps its place: where both fit, each is whole; otherwise a long detail (over
// ten characters) and the remark share the line by halves, and a short detail stays whole.
int remarkEnd(int left, int right, int remarkWidth, int detailWidth, bool longDetail);

// A group header: the title, an 8 px gap and the right-hand text at the end, on a card with
// rounded top corners and topMargin of space above. A right-hand text too long for the title's
// line breaks between its figures onto lines of its own below, each ending at the right edge,
// and the card grows to hold them: no figure is cut. width is the header's full width.
int groupHeaderHeight(int width, const QString &title, const QString &right, int topMargin = 12);
// The right-hand text by line: the first beside the title (empty when nothing fits there), then
// the lines below.
QStringList groupRightLines(int width, const QString &title, const QString &right);
void paintCommonGroup(QPainter &p, const QRect &r, const QString &title, const QString &right, int topMargin,
                      const Theme &t, bool hover = false);
QString groupTitle(AbsBillGroup &group);

// The row of a bill in an import preview. The bill is not stored yet: the file's category name
// and the plain amount, and none of the marks that only a stored bill carries.
struct ImportRow {
    QString title;
    bool struck = false;
    QString subLine; // the date and the remark
    QString image;   // key of the first picture; empty without pictures
    QString amount;
    QColor color;
    QString desc;
    bool roomy = false; // 12 px above and below instead of 8
};
ImportRow importRowOf(const ImportBill &bill);
int importBillRowHeight(const ImportBill &bill);
void paintImportBillRow(QPainter &p, const QRect &r, const ImportBill &bill, const Theme &t);

} // namespace bill_item

// One bill row as a widget, for short lists (preview sections, sheets). A tap opens the preview.
class BillItemWidget : public QWidget {
    Q_OBJECT
public:
    BillItemWidget(int index, const std::optional<Bill> &bill, const bill_item::RowOptions &o = {},
                   QWidget *parent = nullptr);
    const std::optional<Bill> &bill() const { return m_bill; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int m_index;
    std::optional<Bill> m_bill;
    bill_item::RowOptions m_o;
};

// One import-preview bill as a widget; it has no tap action.
class ImportBillItemWidget : public QWidget {
    Q_OBJECT
public:
    explicit ImportBillItemWidget(const ImportBill &bill, QWidget *parent = nullptr);
    const ImportBill &bill() const { return m_bill; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ImportBill m_bill;
};

namespace bill_item {
ImportBillItemWidget *buildImportBillItemRow(const ImportBill &bill);
BillItemWidget *buildBillItemRow(int index, const std::optional<Bill> &bill, double slideRatio,
                                 const RowOptions &o = {});
}
