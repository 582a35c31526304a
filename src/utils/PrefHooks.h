#pragma once
#include <QString>
#include <functional>
#include <optional>

// What records and value formatting need of the preferences: the base currency and its signs,
// the thousands switch, and the few addresses they build. The preferences install the sources
// when the core library loads (core/config/PrefHookSources.cpp), so records and values never
// include a service; without a source the empty text, false or nothing is answered.
namespace pref_hooks {

using TextSource = std::function<QString()>;
using OptionalTextSource = std::function<std::optional<QString>()>;

// The base currency's code.
void setBaseCurrencySource(TextSource source);
QString baseCurrency();

// The base currency's sign while multi-currency is on, else empty; and the kept copy of it that
// money texts use.
void setBaseCurrencySignSource(TextSource source);
QString baseCurrencySign();
void setCommonCurrencySignSource(TextSource source);
QString commonCurrencySign();

// Whether money texts group thousands.
void setThousandsSource(std::function<bool()> source);
bool thousandsEnabled();

// The cover the user chose for new books ("headerimg"), if any.
void setBookHeaderImageSource(OptionalTextSource source);
std::optional<QString> bookHeaderImage();

// The host that serves book covers.
void setCoverImageHostSource(TextSource source);
QString coverImageHost();

// The bill-picture host set for trials ("record_image_host"), if any.
void setImageHostSettingSource(OptionalTextSource source);
std::optional<QString> imageHostSetting();

} // namespace pref_hooks
