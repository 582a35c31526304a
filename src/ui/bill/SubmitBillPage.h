#pragma once
#include "ui/base/BasePage.h"
#include "ui/bill/SubmitBillState.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>

class BillChip;
class FlowLayout;
class CalculatePanel;
class ChooseCategoryPage;
class CurrencyChooseWidget;
class ImagePanelWidget;
class KLAppBar;
class KLTextArea;
class QLabel;
class QScrollArea;
class QStackedWidget;
class TransferPage;
class SlideBox;

// The type tabs in the editor's bar: the selected label bold with an indicator in the colour of
// the current bill type.
class SubmitBillTabWidget : public QWidget {
    Q_OBJECT
public:
    SubmitBillTabWidget(const QStringList &titles, int index, QWidget *parent = nullptr);
    void setIndex(int index);
    int index() const { return m_index; }
    void setColor(const QColor &c);
    QStringList titles() const { return m_titles; }
    QRect tabRect(int i) const;
    QSize sizeHint() const override;

signals:
    void tabTapped(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QStringList m_titles;
    int m_index;
    QColor m_color;
};

// The bill editor page.
class SubmitBillPage : public BasePage {
    Q_OBJECT
public:
    static constexpr int kEntryColumnWidth = 440;
    static constexpr double kSideKeypadRatio = 1.5;
    static constexpr int kRemarkMaxLength = 32767;
    // Said when a remark longer than kRemarkMaxLength was cut.
    static QString remarkCutMessage();

    explicit SubmitBillPage(SubmitBillArgs args, QWidget *parent = nullptr);

    // Pushes a new editor on the page stack of the window holding context.
    static SubmitBillPage *open(QWidget *context, SubmitBillArgs args = {});

    SubmitBillState &state() { return *m_state; }
    CalculatePanel *keypad() const { return m_keypad; }
    SubmitBillTabWidget *tabs() const { return m_tabs; }
    // The remark: one to three lines, wrapping; Enter leaves it for the keypad.
    KLTextArea *remarkField() const { return m_remark; }
    QLabel *moneyLabel() const { return m_moneyLabel; }
    QWidget *feeLayout() const { return m_feeLayout; }
    // The box the fee line slides in; shown while the fee or coupon entry is on.
    SlideBox *feeSlide() const { return m_feeSlide; }
    QWidget *remarkLine() const { return m_remarkLine; }
    QWidget *categoryManageAction() const { return m_addCateAction; }
    QScrollArea *chipsRow() const { return m_chipsScroll; }
    // Wide windows put the entry (amount, chips and keypad) in a column beside the type pages.
    bool isSideBySide() const { return m_sideBySide; }
    QWidget *entryColumn() const { return m_entryColumn; }
    QWidget *typePages() const;
    QLabel *feeHintLabel() const { return m_feeHint; }
    ChooseCategoryPage *categoryPage(int cateType) const { return cateType == 1 ? m_incomePage : m_spendPage; }
    TransferPage *transferPage() const { return m_transferPage; }
    BillChip *assetChip() const { return m_assetChip; }
    BillChip *bookChip() const { return m_bookChip; }
    BillChip *dateChip() const { return m_dateChip; }
    BillChip *feeChip() const { return m_feeChip; }
    BillChip *couponChip() const { return m_couponChip; }
    BillChip *flagChip() const { return m_flagChip; }
    CurrencyChooseWidget *currencyChip() const { return m_currencyChip; }
    BillChip *imageChip() const { return m_imageChip; }
    BillChip *baoxiaoChip() const { return m_baoxiaoChip; }
    // The picture panel over the keypad; null until it was first opened.
    ImagePanelWidget *imagePanel() const { return m_imagePanel; }
    int currentTab() const;

    void _onPageChange(int index);
    void _switchTransfee();
    void _switchCoupon();
    void _showChooseAssetSheet();
    void _showDatePicker();
    void _openBillFlagDialog();
    void onChooseCurrency();
    // Opens or closes the picture panel; closing is refused while a picture uploads.
    void _switchImage();
    void _hideImagePanel();
    // A tap on the entry (the amount, a category, a chip, the chips row): the remark gives the
    // keys back to the keypad and the picture panel closes.
    void _onClick();
    // The reimbursable switch reports a new selection.
    void onBaoxiaoSwitch(bool on);
    static QString getFeeOrCouponHint(bool feeShown, const QString &shown, int billType, const QString &amount);

protected:
    void onStart() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *buildBar();
    QWidget *buildMoneyLine();
    QWidget *buildChipsRow();
    void onKeypadValue(double value, const QString &text);
    void updateCalculateValue(const QString &text);
    void refreshMoneyLine();
    void refreshChips();
    // Wraps the chips onto as many lines as they need, or keeps one scrolling line on phones.
    void fitChipsRow();
    void refreshColors();
    void showConvertDialog(const CurrencyValues &values);
    bool handleKey(QKeyEvent *e);
    void arrangeBody(bool sideBySide);
    void _scrollChipsLayout(QWidget *chip, bool switchedOn);
    void showBookSheet();

    std::unique_ptr<SubmitBillState> m_state;
    KLAppBar *m_bar = nullptr;
    SubmitBillTabWidget *m_tabs = nullptr;
    QWidget *m_addCateAction = nullptr;
    QStackedWidget *m_pages = nullptr;
    ChooseCategoryPage *m_spendPage = nullptr;
    ChooseCategoryPage *m_incomePage = nullptr;
    TransferPage *m_transferPage = nullptr;
    QWidget *m_remarkLine = nullptr;
    KLTextArea *m_remark = nullptr;
    QLabel *m_moneyLabel = nullptr;
    QWidget *m_feeLayout = nullptr;
    SlideBox *m_feeSlide = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_moneyLine = nullptr;
    QWidget *m_keypadBox = nullptr;
    QWidget *m_entryColumn = nullptr;
    QWidget *m_entryDivider = nullptr;
    bool m_sideBySide = false;
    bool m_arranged = false;
    QLabel *m_feeTitle = nullptr;
    QLabel *m_feeHint = nullptr;
    QLabel *m_feeValue = nullptr;
    QScrollArea *m_chipsScroll = nullptr;
    FlowLayout *m_chipsFlow = nullptr;
    BillChip *m_assetChip = nullptr;
    BillChip *m_bookChip = nullptr;
    BillChip *m_dateChip = nullptr;
    BillChip *m_feeChip = nullptr;
    BillChip *m_couponChip = nullptr;
    BillChip *m_flagChip = nullptr;
    CurrencyChooseWidget *m_currencyChip = nullptr;
    BillChip *m_imageChip = nullptr;
    BillChip *m_baoxiaoChip = nullptr;
    ImagePanelWidget *m_imagePanel = nullptr;
    CalculatePanel *m_keypad = nullptr;
};
