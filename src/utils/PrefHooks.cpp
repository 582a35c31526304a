/*
 * Holds one replaceable function for each preference value that records and formatting ask for. A
 * setter moves a function into its slot and the matching getter runs it at each call, so no answer
 * is cached here.
 */
#include "utils/PrefHooks.h"

namespace pref_hooks {
namespace {
// T() is the answer while fn is empty: an empty text, false or an empty optional. Installing an
// empty function therefore brings that default back.
template <typename T>
struct Source {
    std::function<T()> fn;
    T get() const { return fn ? fn() : T(); }
};
// Function-local, so a source installed while the library loads finds its slot built.
Source<QString> &baseCurrencySource() { static Source<QString> s; return s; }
Source<QString> &baseCurrencySignSource() { static Source<QString> s; return s; }
Source<QString> &commonCurrencySignSource() { static Source<QString> s; return s; }
Source<bool> &thousandsSource() { static Source<bool> s; return s; }
// Optional, so that no chosen cover stays distinct from a source that answers an empty text.
Source<std::optional<QString>> &bookHeaderImageSource() { static Source<std::optional<QString>> s; return s; }
Source<QString> &coverImageHostSource() { static Source<QString> s; return s; }
Source<std::optional<QString>> &imageHostSettingSource() { static Source<std::optional<QString>> s; return s; }
} // namespace

void setBaseCurrencySource(TextSource source) { baseCurrencySource().fn = std::move(source); }
QString baseCurrency() { return baseCurrencySource().get(); }

void setBaseCurrencySignSource(TextSource source) { baseCurrencySignSource().fn = std::move(source); }
QString baseCurrencySign() { return baseCurrencySignSource().get(); }
// A slot of its own: installing the base sign's source does not fill this one, and neither getter
// falls back to the other.
void setCommonCurrencySignSource(TextSource source) { commonCurrencySignSource().fn = std::move(source); }
QString commonCurrencySign() { return commonCurrencySignSource().get(); }

void setThousandsSource(std::function<bool()> source) { thousandsSource().fn = std::move(source); }
bool thousandsEnabled() { return thousandsSource().get(); }

void setBookHeaderImageSource(OptionalTextSource source) { bookHeaderImageSource().fn = std::move(source); }
std::optional<QString> bookHeaderImage() { return bookHeaderImageSource().get(); }

void setCoverImageHostSource(TextSource source) { coverImageHostSource().fn = std::move(source); }
QString coverImageHost() { return coverImageHostSource().get(); }

// image_host::host reads this setting once, at its first call, so a source installed later no
// longer changes the picture host.
void setImageHostSettingSource(OptionalTextSource source) { imageHostSettingSource().fn = std::move(source); }
std::optional<QString> imageHostSetting() { return imageHostSettingSource().get(); }

} // namespace pref_hooks
