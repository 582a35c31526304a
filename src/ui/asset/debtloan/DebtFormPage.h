#pragma once
#include "bean/Asset.h"
#include "ui/base/BasePage.h"

#include <QDateTime>
#include <QPointer>
#include <optional>

class KLAppBar;
class OptionEditItem;
class ProcessButton;
class ImagePanelWidget;
class QLineEdit;
class QVBoxLayout;
class FileItem;

// The frame the debt pages share: an app bar, a centred scrolling form of option rows and a save
// button, with the rows every debt form has (name, amount, remark, account, date, pictures). The
// saving flag is the guard against a second save: a tap while it is set does nothing.
class DebtFormPage : public BasePage {
    Q_OBJECT
public:
    explicit DebtFormPage(QWidget *parent = nullptr);

    bool isSaving() const { return m_saving; }
    const std::optional<Asset> &chosenAccount() const { return m_account; }
    void setChosenAccount(const std::optional<Asset> &account);
    QDateTime chosenDate() const { return m_date; }
    void setChosenDate(const QDateTime &d);
    ProcessButton *saveButton() const { return m_save; }

protected:
    // The rows of the page, top to bottom (called on every redraw).
    virtual void buildRows() = 0;
    virtual QString pageTitle() const = 0;
    virtual void onSave() = 0;

    void rebuild();
    void setSaving(bool on);
    // Closes the page (a successful save).
    void finish();

    // Row builders: each adds its row to the form.
    QLineEdit *addTextRow(const QString &title, const QString &text, int limit, bool enabled = true,
                          const QString &name = QString());
    QLineEdit *addMoneyRow(const QString &title, const QString &text, const QString &name);
    void addAccountRow(const QString &title, const QString &explanation);
    // Date, with the time of day when withTime; first/last bound the picker when given.
    void addDateRow(const QString &title, bool withTime, const std::optional<QDateTime> &first = std::nullopt,
                    const std::optional<QDateTime> &last = std::nullopt);
    void addPictureRow(const QString &title);
    void addSaveButton(const QString &text);
    QVBoxLayout *form() const { return m_form; }

    // The picture rule of the forms: false (with the toast) while a picture is still uploading.
    bool picturesReady() const;
    std::optional<QList<QString>> pictureKeys() const;
    ImagePanelWidget *imagePanel();
    void setInitialPictures(const std::optional<QList<QString>> &keys);

    // Texts kept across redraws, by row name.
    QString textOf(const QString &name) const;
    void setTextOf(const QString &name, const QString &text);
    void focusRow(const QString &name);
    // The amount typed in the row: none (with the toast, the row focused) when it is empty, longer
    // than 12 characters or not a number.
    std::optional<double> amountFromRow(const QString &name);

    std::optional<Asset> m_account;
    QDateTime m_date;
    bool m_pictureOpen = false;

private:
    void chooseAccount();
    void chooseDate(bool withTime, const std::optional<QDateTime> &first, const std::optional<QDateTime> &last);

    KLAppBar *m_bar = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_form = nullptr;
    ProcessButton *m_save = nullptr;
    QPointer<ImagePanelWidget> m_images;
    QHash<QString, QPointer<QLineEdit>> m_fields;
    QHash<QString, QString> m_texts;
    bool m_saving = false;
};

namespace debt_form {
// The texts of the date rows: the day, or the day and the time of day.
QString dateText(const QDateTime &d, bool withTime);
// An amount typed by the user (an empty text is 0).
double amountOf(const QString &text);
} // namespace debt_form
