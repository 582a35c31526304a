#pragma once
#include "ui/theme/Theme.h"

#include <QLabel>
#include <functional>

// A label whose font and colour come from a theme role and follow theme changes. It shows its
// text as plain text (set Qt::RichText for markup).
class StyledLabel : public QLabel {
    Q_OBJECT
public:
    using Role = std::function<TextStyle(const Theme &)>;
    StyledLabel(const QString &text, Role role, QWidget *parent = nullptr);
    void setRole(Role role);
    // A fixed style (still re-applied on theme changes, unchanged).
    static Role fixed(const TextStyle &s)
    {
        return [s](const Theme &) { return s; };
    }

private:
    void applyStyle();
    Role m_role;
};

// Common roles
namespace roles {
inline TextStyle bodyMedium(const Theme &t) { return t.bodyMedium; }
inline TextStyle bodySmall(const Theme &t) { return t.bodySmall; }
inline TextStyle titleLarge(const Theme &t) { return t.titleLarge; }
inline TextStyle hint(const Theme &t) { return t.bodySmall; }
} // namespace roles
