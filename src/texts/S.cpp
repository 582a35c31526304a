// Locale choice and text look-up. Both tables are always compiled in; "registering" a table only
// makes it eligible for the default locale. Every getter's fallback is the English table's text.
#include "texts/S.h"

#include "texts/TextTables.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr QStringView kEn = u"en";
constexpr QStringView kZh = u"zh";

// Look-up state. Only the GUI thread changes it; getters read it.
struct State {
    QHash<QString, const texts::Text *> registered; // locale name -> table
    QString defaultName;                             // empty before the first load
    const texts::Text *active = nullptr;             // table matching the default locale
    bool loaded = false;
    QLocale formatLocale;
};

State &state()
{
    static State s;
    return s;
}

const S g_instance;

std::function<QStringList()> &systemLanguagesSource()
{
    static std::function<QStringList()> source;
    return source;
}

// Sees the events of the application object (an application-wide filter sees every object's, so
// it looks at the receiver first).
class SystemLanguageFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance())
            S::loadSystem();
        return false;
    }
};

// Two-letter language, "_", the rest; a region of up to three characters in upper case. Names
// without a separator at the third place are left alone ("en", "zh_Hans_CN" keeps its script).
QString canonicalized(const QString &name)
{
    if (name.size() < 5)
        return name;
    if (name[2] != u'-' && name[2] != u'_')
        return name;
    QString region = name.mid(3);
    if (region.size() <= 3)
        region = region.toUpper();
    return name.left(2) + u'_' + region;
}

QString shortName(const QString &name)
{
    return name.size() < 2 ? name : name.left(2).toLower();
}

// The first of: the name itself, its canonical form, its first two letters in lower case, that
// the predicate accepts. Empty when none is accepted.
template <typename Accept>
QString matchName(const QString &name, Accept accept)
{
    for (const QString &candidate : {name, canonicalized(name), shortName(name)}) {
        if (accept(candidate))
            return candidate;
    }
    return {};
}

// The table built in under exactly this name.
const texts::Text *findExact(const QString &name)
{
    if (name == kEn)
        return texts::kEnglish;
    if (name == kZh)
        return texts::kChinese;
    return nullptr;
}

const texts::Text *findGeneratedMessagesFor(const QString &name)
{
    const QString match = matchName(name, [](const QString &n) { return findExact(n) != nullptr; });
    return match.isEmpty() ? nullptr : findExact(match);
}

void updateActive()
{
    State &s = state();
    if (s.registered.isEmpty() || s.defaultName.isEmpty()) {
        s.active = nullptr;
        return;
    }
    const QString match =
        matchName(s.defaultName, [&s](const QString &n) { return s.registered.contains(n); });
    s.active = match.isEmpty() ? nullptr : s.registered.value(match);
}

const QRegularExpression &separators()
{
    static const QRegularExpression re(QStringLiteral("[-_]"));
    return re;
}

QString replaceDeprecatedLanguage(const QString &code)
{
    static const QHash<QString, QString> map{
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")}};
    return map.value(code.toLower(), code);
}

QString replaceDeprecatedCountry(const QString &code)
{
    // Region codes are compared in upper case; any other spelling stays as given.
    static const QHash<QString, QString> map{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")}};
    return map.value(code.toUpper(), code);
}

// The name a locale loads under: its language with the script and country where given, deprecated
// codes replaced; a country that is given but empty leaves the language alone.
QString localeTextForm(const QString &text)
{
    const QStringList parts = text.split(separators());
    const QString language = replaceDeprecatedLanguage(parts.value(0));
    QString script;
    QString country;
    bool countryGiven = false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part.size() == 4) {
            script = part;
        } else {
            country = replaceDeprecatedCountry(part);
            countryGiven = true;
        }
    }
    if (countryGiven && country.isEmpty())
        return language;
    QStringList out{language};
    if (!script.isEmpty())
        out << script;
    if (!country.isEmpty())
        out << country;
    return out.join(u'_');
}

void loadCanonical(const QString &name, const QLocale &format)
{
    S::initializeMessages(name);
    State &s = state();
    s.defaultName = name;
    s.formatLocale = format;
    QLocale::setDefault(format);
    updateActive();
    s.loaded = true;
}

QString fillPlaceholders(QString text)
{
    for (int i = 0; i < texts::kPlaceholderCount; ++i) {
        const texts::Placeholder &p = texts::kPlaceholders[i];
        text.replace(QString::fromRawData(reinterpret_cast<const QChar *>(p.token),
                                          qsizetype(std::char_traits<char16_t>::length(p.token))),
                     QString::fromUtf8(p.value));
    }
    return text;
}

QString toQString(const texts::Text &t)
{
    QString s = QString::fromRawData(reinterpret_cast<const QChar *>(t.chars), t.size);
    return t.fill ? fillPlaceholders(s) : s;
}

const texts::Text *tableNamed(QStringView table)
{
    if (table == kEn)
        return texts::kEnglish;
    if (table == kZh)
        return texts::kChinese;
    return nullptr;
}

} // namespace

namespace texts {

QString text(int index)
{
    const Text *table = state().active;
    if (table && table[index].chars)
        return toQString(table[index]);
    return toQString(kEnglish[index]);
}

int keyCount() { return kKeyCount; }

int indexOf(QStringView key)
{
    const QByteArray latin = key.toLatin1();
    const char *const *end = kKeys + kKeyCount;
    const char *const *it = std::lower_bound(kKeys, end, latin.constData(),
        [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
    if (it == end || latin != *it)
        return -1;
    return int(it - kKeys);
}

std::optional<QString> stored(QStringView table, QStringView key)
{
    const Text *t = tableNamed(table);
    const int index = indexOf(key);
    if (!t || index < 0 || !t[index].chars)
        return std::nullopt;
    return toQString(t[index]);
}

int tableSize(QStringView table)
{
    const Text *t = tableNamed(table);
    if (!t)
        return 0;
    return int(std::count_if(t, t + kKeyCount, [](const Text &e) { return e.chars != nullptr; }));
}

} // namespace texts

QList<QLocale> S::supportedLocales()
{
    return {QLocale(QLocale::English), QLocale(QLocale::Chinese)};
}

bool S::isSupported(const QLocale &locale)
{
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return false;
    const QString code = QLocale::languageToCode(locale.language());
    return code == kEn || code == kZh;
}

QString S::resolveLanguage(const QStringList &preferredLanguages)
{
    for (const QString &tag : preferredLanguages) {
        const QString language =
            replaceDeprecatedLanguage(tag.section(separators(), 0, 0).toLower());
        if (language == kEn || language == kZh)
            return language;
    }
    return kEn.toString();
}

void S::load(const QLocale &locale)
{
    // QLocale already reads deprecated codes as their current ones.
    loadCanonical(canonicalized(locale.name()), locale);
}

void S::loadName(const QString &localeName)
{
    const QString name = canonicalized(localeTextForm(localeName));
    loadCanonical(name, QLocale(name));
}

void S::loadPreferred(const QStringList &preferredLanguages)
{
    loadName(resolveLanguage(preferredLanguages));
}

void S::loadSystem()
{
    const std::function<QStringList()> &source = systemLanguagesSource();
    loadPreferred(source ? source() : QLocale::system().uiLanguages());
}

void S::setSystemLanguagesSource(std::function<QStringList()> source)
{
    systemLanguagesSource() = std::move(source);
}

void S::followSystemLanguage()
{
    static QPointer<QObject> follower;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || follower)
        return;
    follower = new SystemLanguageFollower(app);
    app->installEventFilter(follower);
}

bool S::initializeMessages(const QString &localeName)
{
    const QString match =
        matchName(localeName, [](const QString &n) { return n == kEn || n == kZh; });
    if (match.isEmpty())
        return false;
    State &s = state();
    if (!s.registered.contains(match)) {
        const QString canonical = canonicalized(match);
        if (const texts::Text *table = findGeneratedMessagesFor(canonical)) {
            s.registered.insert(match, table);
            s.registered.insert(canonical, table);
        }
    }
    updateActive();
    return true;
}

const S *S::current() { return state().loaded ? &g_instance : nullptr; }

QString S::localeName() { return state().defaultName; }

QLocale S::locale() { return state().loaded ? state().formatLocale : QLocale(); }

QString S::language() { return (state().active == texts::kChinese ? kZh : kEn).toString(); }
