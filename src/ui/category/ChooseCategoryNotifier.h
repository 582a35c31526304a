#pragma once
#include "bean/Category.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

// The category chosen in the bill editor, per book and category type ("<bookId>_<type>").
// One holder per category type lives as long as the editor's category page.
class ChooseCategoryNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<Category> get(std::optional<qint64> bookId, qint64 type) const;
    // False for no category, or when the same id is already chosen for its book and type.
    bool select(const std::optional<Category> &category);
    // Keeps the same choice in its newer form (a new parent, a new name); false when the holder
    // has another category, or this one as it is, for that book and type.
    bool update(const Category &category);
    // Forgets the choice for that book and type; false when there was none.
    bool drop(std::optional<qint64> bookId, qint64 type);
    static QString _key(std::optional<qint64> bookId, qint64 type);

signals:
    void changed();

private:
    QHash<QString, Category> m_map;
};
