#pragma once
#include "bean/Card.h"
#include "mvp/mvp.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <QPointer>
#include <optional>

class QLineEdit;
class KLTextArea;
class QLabel;
class ProcessButton;
class ListTileWithLongTrailing;

class SubmitCardView : public IView {
public:
    virtual void onSubmitFinished(bool ok) = 0;
};

// Saves a card on the server, then the server's copy locally, then tells the notebook.
class SubmitCardPresenterImpl : public IPresenter<SubmitCardView> {
public:
    // The editor may close while the request is under way: the card is still stored and
    // announced, and the editor hears of it only if it is still there.
    QCoro::Task<> startSubmit(Card card) { return send(viewRef(), std::move(card)); }

private:
    static QCoro::Task<> send(ViewRef view, Card card);
};

// The card editor: type, bank or company, number, holder, remark.
class CardSubmit : public BasePage, public SubmitCardView {
    Q_OBJECT
public:
    explicit CardSubmit(const std::optional<Card> &card, QWidget *parent = nullptr);

    void onSubmitFinished(bool ok) override;
    bool _isEdit() const { return m_card.has_value(); }
    qint64 type() const { return m_type; }
    void setType(qint64 type);
    bool isSubmitting() const { return m_submitting; }
    // The name, number and holder fields (0 to 2).
    QLineEdit *field(int i) const { return m_fields[i]; }
    // The remark: one line growing to three with its text.
    KLTextArea *remarkField() const { return m_remark; }
    // The message under each field ("" none), in order name, number, holder, remark.
    QStringList errors() const;
    void _onSave();
    void _showTypeList();

    // Regroups a typed number: at most 24 characters kept, digits only, in groups of four.
    static QString formatCardNo(const QString &text);

protected:
    void onStart() override;

private:
    void applyTypeTexts();
    bool validate();

    std::optional<Card> m_card;
    qint64 m_type = 0;
    bool m_submitting = false;
    QLineEdit *m_fields[3] = {};
    KLTextArea *m_remark = nullptr;
    QLabel *m_labels[4] = {};
    QLabel *m_errors[4] = {};
    ListTileWithLongTrailing *m_typeRow = nullptr;
    QLabel *m_typeValue = nullptr;
    ProcessButton *m_save = nullptr;
    SubmitCardPresenterImpl m_presenter;
};
