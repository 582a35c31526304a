#pragma once
#include "bean/Category.h"
#include "bean/IBean.h"

// The template of the bills an installment plan makes.
class InstallmentData : public IBean {
public:
    std::optional<qint64> cateid;
    std::optional<QString> remark;
    std::optional<QList<QString>> images;
    // "ave", "first" or "last": how the interest is spread over the periods.
    std::optional<QString> feetype;
    // "first", "last", "rndf" or "rnd": where the remainder of the split lands.
    std::optional<QString> lefttype;
    std::optional<Category> category;
    std::optional<QString> asset;
    std::optional<qint64> billflag;

    static std::optional<InstallmentData> fromJson(const Json &m);
    // "category" is written as JSON text.
    Json toJson() const override;
    // Never stored by itself: asking for its key is a program fault.
    QVariant dbID() const override;
};
