#pragma once
#include "bean/Book.h"
#include "bean/BookType.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <QPointer>
#include <memory>
#include <optional>

class MainHeaderWidget;
class OptionEditItem;
class ProcessButton;
class QLabel;
class QLineEdit;

// Creates a book or changes one: name, cover (preset, blank or an uploaded picture of the user's
// own), type (new books only) and the day on which its months start. Saved through the server;
// the book given is updated in place, so the page that opened the editor shows the change.
class BookSubmitPage : public BasePage {
    Q_OBJECT
public:
    explicit BookSubmitPage(std::shared_ptr<Book> book, QWidget *parent = nullptr);

    // The target size of a custom cover: 1080 wide at the header's ratio.
    static constexpr int kCoverWidth = 1080;
    static constexpr int kCoverHeight = 435;
    // On wide windows the form keeps to this width, centred.
    static constexpr int kMaxFormWidth = 600;

    QLineEdit *nameField() const;
    MainHeaderWidget *preview() const { return m_preview; }
    ProcessButton *saveButton() const { return m_save; }
    bool isLoading() const { return m_loading; }
    int startDay() const { return m_startDay; }
    QString cover() const;
    std::optional<BookType> chosenType() const { return m_type; }
    // The "range" value a save sends now.
    std::optional<QString> rangeValue() const;
    // The map a save sends, in its key order.
    nlohmann::ordered_json buildRequest(const QString &name) const;

    void _startChooseCover();
    void _chooseType();
    void _chooseStartDate();
    void _onSave();
    QCoro::Task<> _save();
    void _startChooseImage();
    QCoro::Task<> _processImage(QString path);

    // Tests drive these as a person's choices would.
    void setStartDay(int day);
    void setCover(const QString &cover);
    void setType(const BookType &type);

signals:
    void saved();
    void coverChainFinished();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void updateRows();
    class QVBoxLayout *m_form = nullptr;
    std::shared_ptr<Book> m_book;
    bool m_loading = false;
    std::optional<BookType> m_type;
    int m_startDay = 1;
    // A year-counted book keeps "y" until the user picks a start day.
    std::optional<QString> m_keptRange;
    MainHeaderWidget *m_preview = nullptr;
    OptionEditItem *m_name = nullptr;
    QLabel *m_typeValue = nullptr;
    QLabel *m_dayValue = nullptr;
    ProcessButton *m_save = nullptr;
};
