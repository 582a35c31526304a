/*
 * Collects what the feedback board receives about the user, the app and the locale, and turns it
 * into a self-submitting HTML page. buildFormData gives ordered key and value pairs;
 * buildWebContent writes them as a script object and adds a helper that makes a form with one
 * input per key and is called as the page loads. Texts enter the script through jsString, while
 * the product id goes in bare after a number check.
 */
#include "ui/feedback/TuCaoHTML.h"

#include "account/AccountManager.h"
#include "core/PackageUtils.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QLocale>
#include <nlohmann/json.hpp>

namespace tucao {
namespace {
QString jsString(const QString &text)
{
    QString out = QString::fromStdString(nlohmann::json(text.toStdString()).dump());
    out.replace(QLatin1Char('<'), QStringLiteral("\\u003c"));
    return out;
}
// The board gets the word null as text, not an empty value.
QString orNull(const QString &v) { return v.isEmpty() ? QStringLiteral("null") : v; }
} // namespace

QString openIdOf(const QString &uid)
{
    QString id = uid;
    const qsizetype at = id.indexOf(QLatin1Char('u'));
    if (at >= 0)
        id.replace(at, 1, QStringLiteral("tc"));
    return id;
}

FormData buildFormData()
{
    FormData data;
    const auto &user = AccountManager::instance().user;
    if (user) {
        data.append({QStringLiteral("nickname"), orNull(user->name.value_or(QString()))});
        data.append({QStringLiteral("avatar"), orNull(user->avatar.value_or(QString()))});
        data.append({QStringLiteral("openid"), openIdOf(user->id.value_or(QString()))});
    }
    const PackageInfo info = PackageUtils::packageInfo();
    data.append({QStringLiteral("clientInfo"), QStringLiteral("Linux")});
    data.append({QStringLiteral("clientVersion"), info.version + QLatin1Char('-') + info.buildNumber});
    data.append({QStringLiteral("os"), QString()});
    const QLocale locale;
    const QString language = QLocale::languageToCode(locale.language());
    const QString country = locale.territory() == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(locale.territory());
    // With no currency code, language zh and territory CN the text ends in
    // ";code=null;lang=zh;country=CN".
    data.append({QStringLiteral("customInfo"),
                 QStringLiteral("package_") + info.packageName + QStringLiteral("/market_fltlinux;code=")
                     + orNull(KLMoneyFormatter::getLocalCode().value_or(QString())) + QStringLiteral(";lang=")
                     + orNull(language) + QStringLiteral(";country=") + orNull(country)});
    return data;
}

QString buildWebContent(const FormData &data, const QString &productId, const QString &boardUrl)
{
    QString vars = QStringLiteral("var data = {");
    for (const auto &f : data)
        vars += jsString(f.first) + QLatin1Char(':') + jsString(f.second) + QLatin1Char(',');
    vars += QStringLiteral("};");
    // Only this piece goes through arg(); the form values are joined on afterwards, so a "%1" in a
    // nickname stays as typed.
    const QString tucao = QStringLiteral(
        "var Tucao={request:function(productId,data){var form=document.createElement('form');form.id='form';"
        "form.name='form';document.body.appendChild(form);for(var key in data){var input=document.createElement('input');"
        "input.type='text';input.name=key;input.value=data[key];form.appendChild(input);}form.method='POST';"
        "form.action=%1+'/product/'+productId;form.submit();document.body.removeChild(form);}};")
                              .arg(jsString(boardUrl));
    // The product id is a number on the board; anything else is not put into the script.
    bool numeric = false;
    // An empty id, "abc" or a number beyond 64 bits fails the conversion, and the page then posts
    // to /product/0.
    productId.toLongLong(&numeric);
    const QString id = numeric ? productId : QStringLiteral("0");
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>打小报告</title></head><body>"
                          "<script>")
        + tucao + vars + QStringLiteral("function handleOnclick(){Tucao.request(") + id
        + QStringLiteral(", data);}handleOnclick();</script></body></html>");
}
} // namespace tucao
