#include "ui/bill/ChooseBookSheet.h"

#include "database/BookDao.h"
#include "ui/bill/EditorData.h"
#include "ui/base/Overlay.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/logger.h"

#include <QPointer>
#include <memory>

namespace choose_book_sheet {

QList<Book> listBooks(const QString &userId, qint64 visible)
{
    try {
        QStringList wheres{QStringLiteral("(userid=? OR memberid=?)")};
        QVariantList args{userId, userId};
        if (visible != -1) {
            wheres << QStringLiteral("visible=?");
            args << visible;
        }
        return BookDao().listAll(wheres, args, QList<OrderByCol>{{QStringLiteral("bookid"), true}}, false);
    } catch (const std::exception &e) {
        logger::d(QStringLiteral("books unreadable: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

SimpleOptionListSheet *show(QWidget *context, std::function<void(const Book &)> onChoose, const QString &title,
                            qint64 visible, qint64 markedId)
{
    const QList<Book> books = listBooks(editor_data::userId(), visible);
    QStringList labels;
    for (const Book &b : books)
        labels << b.name.value_or(QString()) + (b.bookid == markedId ? QStringLiteral("  ✓") : QString());
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new SimpleOptionListSheet(labels, title, [books, onChoose, sheetRef](int index, const QString &) {
        if (*sheetRef)
            closeOverlayOf(*sheetRef);
        if (onChoose && index >= 0 && index < books.size())
            onChoose(books.at(index));
    });
    *sheetRef = sheet;
    base::showSheet(context, sheet);
    return sheet;
}

} // namespace choose_book_sheet
