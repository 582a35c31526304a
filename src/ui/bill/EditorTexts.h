#pragma once
#include <QString>

// Texts of the editor that the text table does not hold yet.
namespace editor_texts {
inline QString saveFailed() { return QStringLiteral("保存失败，请重试"); }
inline QString billDeleted() { return QStringLiteral("该账单已被删除，修改未保存"); }
} // namespace editor_texts
