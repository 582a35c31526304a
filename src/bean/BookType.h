#pragma once
#include "bean/IBean.h"

// One entry of the server's list of book types.
class BookType : public IBean {
public:
    std::optional<qint64> type;
    std::optional<QString> name;
    std::optional<QString> desc;

    static std::optional<BookType> fromJson(const Json &m);
    Json toJson() const override;
    QVariant dbID() const override { return type ? QVariant(*type) : QVariant(); }
};
