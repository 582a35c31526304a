#pragma once
#include <QString>

// The localised texts the records show. Until the generated text getters carry these keys,
// the Chinese defaults stand here; each function maps to the getter of the same key.
namespace model_texts {
inline QString all() { return QStringLiteral("全部"); }
inline QString date_filter_this_year() { return QStringLiteral("今年"); }
inline QString date_filter_last_year() { return QStringLiteral("去年"); }
inline QString date_filter_this_month() { return QStringLiteral("本月"); }
inline QString date_filter_last_month() { return QStringLiteral("上月"); }
inline QString date_title_custom() { return QStringLiteral("自定义日期"); }
inline QString date_year() { return QStringLiteral("全年"); }
inline QString date_year_suffix() { return QStringLiteral("年"); }
inline QString date_month_suffix() { return QStringLiteral("月"); }
inline QString statistics_title() { return QStringLiteral("统计报表"); }
inline QString book_default_name() { return QStringLiteral("默认账本"); }
inline QString book_type_richang() { return QStringLiteral("日常账本"); }
inline QString book_demo_lvxing() { return QStringLiteral("泰国国庆游"); }
inline QString book_type_lvxing() { return QStringLiteral("旅行账本"); }
inline QString book_demo_jiehun() { return QStringLiteral("结婚记录"); }
inline QString book_type_jiehun() { return QStringLiteral("结婚账本"); }
inline QString book_demo_zhuangxiu() { return QStringLiteral("新房装修"); }
inline QString book_type_zhuangxiu() { return QStringLiteral("装修账本"); }
} // namespace model_texts
