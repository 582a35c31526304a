#pragma once
#include "bean/IBean.h"

class User;

// One member of a shared book.
class BookMember : public IBean {
public:
    BookMember() = default;
    BookMember(std::optional<QString> id, std::optional<QString> name, std::optional<QString> avatar,
               std::optional<qint64> bookid);

    // Book id in decimal followed by the member id.
    QString pkey;
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> avatar;
    std::optional<qint64> bookid;

    static std::optional<BookMember> fromJson(const Json &m);
    static std::optional<BookMember> fromUser(const User *user);
    Json toJson() const override;
    QVariant dbID() const override { return pkey; }
};
