#pragma once
#include <QString>

// Texts of the editor that the text table does not hold yet.
namespace editor_texts {
inline QString saveFailed() { return QStringLiteral("保存失败，请重试"); }
} // namespace editor_texts
