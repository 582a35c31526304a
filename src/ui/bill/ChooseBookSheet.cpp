/*
 * Queries the books a user owns or has joined, and opens a bottom sheet whose tap handler closes
 * the sheet before it passes the chosen book to the caller.
 */
#include "ui/bill/ChooseBookSheet.h"

#include "database/BookDao.h"
#include "ui/book/ChooseBookSheet.h"
#include "ui/base/Overlay.h"
#include "utils/logger.h"

#include <QPointer>
#include <memory>

namespace choose_book_sheet {

QList<Book> listBooks(const QString &userId, qint64 visible)
{
    try {
        QStringList wheres{QStringLiteral("(userid=? OR memberid=?)")};
        QVariantList args{userId, userId};
        // A visible of -1 means no filter. Any other value adds a condition, and args must grow in
        // step with the placeholders.
        if (visible != -1) {
            wheres << QStringLiteral("visible=?");
            args << visible;
        }
        return BookDao().listAll(wheres, args, QList<OrderByCol>{{QStringLiteral("bookid"), true}}, false);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("books unreadable: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

QWidget *show(QWidget *context, std::function<void(const Book &)> onChoose, const QString &title,
              qint64 visible, std::optional<qint64> markedId)
{
    // The tap handler is built before the sheet exists, so it shares a holder that is filled in
    // afterwards. Its QPointer turns null if the sheet is destroyed first.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new ChooseBookSheet(title, [onChoose, sheetRef](const Book &book) {
        if (*sheetRef)
            closeOverlayOf(*sheetRef);
        if (onChoose)
            onChoose(book);
    }, visible == -1 ? -1 : 1, markedId);
    *sheetRef = sheet;
    base::showSheet(context, sheet);
    return sheet;
}

} // namespace choose_book_sheet
