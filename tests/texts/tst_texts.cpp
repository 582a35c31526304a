// The text tables, the locale choice and the fallbacks. The look-up state is process-wide, so the
// first slot checks the state before any load and later slots load what they need.
#include "common/TestMain.h"
#include "deploy_config.h"
#include "texts/S.h"
#include "texts/TextTables.h"

// Qt Test runs the private slots in the order declared here, and a slot ending in _data fills the
// rows for the slot it is named after. beforeFirstLoadReadsEnglish() has to stay first, because a
// load leaves S::current() set for the slots that follow. The slots that read texts in a given
// language load that language themselves.
class TestTexts : public QObject {
    Q_OBJECT

private slots:
    void beforeFirstLoadReadsEnglish();
    void tableSizes();
    void keysAreSortedAndFound();
    void localeMatching_data();
    void localeMatching();
    void qlocaleLoading_data();
    void qlocaleLoading();
    void keysMissingInChineseFallBack();
    void emptyTextsStayEmpty_data();
    void emptyTextsStayEmpty();
    void sampleTexts_data();
    void sampleTexts();
    void switchingBackAndForth();
    void initializeMessages_data();
    void initializeMessages();
    void supportTest_data();
    void supportTest();
    void preferredLanguages_data();
    void preferredLanguages();
    void formattingFollowsLocale();
    void supportContactFilledIn();
    void appTitle();
};

// With nothing loaded, current() is null and localeName() is empty, yet language() already answers
// "en" and the getters return English texts. Code that runs before the locale is chosen can
// therefore read texts.
void TestTexts::beforeFirstLoadReadsEnglish()
{
    QVERIFY(S::current() == nullptr);
    QVERIFY(S::localeName().isEmpty());
    QCOMPARE(S::language(), QStringLiteral("en"));
    QCOMPARE(S::a11y_add_bill_btn(), QStringLiteral("Add Bill"));
    QCOMPARE(S::common_comma(), QStringLiteral(", "));
    // The English table holds Chinese wording for this key, so Chinese characters here do not mean
    // that the Chinese table was read.
    QCOMPARE(S::title_book_detail(), QStringLiteral("账本设置"));
    // This key has an empty English text, so an empty result is the stored value and not a failed
    // look-up.
    QCOMPARE(S::common_year(), QString());
}

// The counts are exact on purpose: adding or removing a key in either table means changing the
// numbers here.
void TestTexts::tableSizes()
{
    QCOMPARE(texts::keyCount(), 961);
    QCOMPARE(texts::tableSize(u"en"), 961);
    QCOMPARE(texts::tableSize(u"zh"), 957);
    // A language without a table reports size 0 and is not an error.
    QCOMPARE(texts::tableSize(u"fr"), 0);

    // One key in seven of 961 is about 137, well inside the accepted 101 to 199. The band leaves
    // room for rewording but fails if one table is filled from the other, which would bring the
    // count to 0.
    int differing = 0;
    for (int i = 0; i < texts::keyCount(); ++i) {
        const QString key = QString::fromLatin1(texts::kKeys[i]);
        // stored() looks only in the table named and does not fall back. A key that Chinese lacks
        // gives an empty optional and is left out of the count.
        const auto zh = texts::stored(u"zh", key);
        const auto en = texts::stored(u"en", key);
        // Each key needs an English entry, since English is where the other languages fall back
        // to. On failure the key itself is printed.
        QVERIFY2(en.has_value(), texts::kKeys[i]);
        if (zh && *zh != *en)
            ++differing;
    }
    // About one key in seven has an English text of its own.
    QVERIFY2(differing > 100 && differing < 200, QByteArray::number(differing));
}

void TestTexts::keysAreSortedAndFound()
{
    // The comparison is strict, so a duplicated key fails as well as a misplaced one: equal
    // neighbours compare as 0, which is not below 0.
    for (int i = 1; i < texts::keyCount(); ++i)
        QVERIFY2(qstrcmp(texts::kKeys[i - 1], texts::kKeys[i]) < 0, texts::kKeys[i]);
    // The first and last keys sit at the two ends of the range, 0 and 960, where an off-by-one
    // error in the search would show.
    QCOMPARE(texts::indexOf(u"a11_current_asset"), 0);
    QCOMPARE(texts::indexOf(u"zhaiwu_lixi_outcome"), texts::keyCount() - 1);
    // The spelling of this key and the next is the one stored in the table, so it must stay as it
    // is here for them to be found.
    QVERIFY(texts::indexOf(u"tranfser_money") >= 0);
    QVERIFY(texts::indexOf(u"repeattast_sort_count") >= 0);
    // Unknown and empty keys both give -1. A caller has to rule out a negative index before
    // handing it to texts::text(), as sampleTexts() does.
    QCOMPARE(texts::indexOf(u"no_such_key"), -1);
    QCOMPARE(texts::indexOf(u""), -1);
}

// Each row gives the name passed in, the normalised name expected back from localeName(), and the
// language whose texts are read.
void TestTexts::localeMatching_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<QString>("language");

    QTest::newRow("zh_CN") << "zh_CN" << "zh_CN" << "zh";
    QTest::newRow("zh_TW") << "zh_TW" << "zh_TW" << "zh";
    // Case and separator are normalised: "zh-cn" comes back as "zh_CN".
    QTest::newRow("zh-cn") << "zh-cn" << "zh_CN" << "zh";
    QTest::newRow("zh_Hans_CN") << "zh_Hans_CN" << "zh_Hans_CN" << "zh";
    QTest::newRow("zh") << "zh" << "zh" << "zh";
    QTest::newRow("en_GB") << "en_GB" << "en_GB" << "en";
    QTest::newRow("en") << "en" << "en" << "en";
    // An unsupported language keeps its own name and only its texts are English, so localeName()
    // is "fr" while language() is "en".
    QTest::newRow("fr") << "fr" << "fr" << "en";
    QTest::newRow("fr_FR") << "fr_FR" << "fr_FR" << "en";
    // An empty country part is dropped together with its underscore.
    QTest::newRow("empty country") << "zh_" << "zh" << "zh";
    // Old codes are replaced by their current ones, here iw by he and in the next row the country
    // BU by MM, even though neither language has a table.
    QTest::newRow("deprecated iw") << "iw_IL" << "he_IL" << "en";
    QTest::newRow("deprecated BU") << "my_BU" << "my_MM" << "en";
}

void TestTexts::localeMatching()
{
    QFETCH(QString, name);
    QFETCH(QString, defaultName);
    QFETCH(QString, language);

    S::loadName(name);
    QVERIFY(S::current() != nullptr);
    QCOMPARE(S::localeName(), defaultName);
    QCOMPARE(S::language(), language);
    // Reading a real text shows that the table was switched too, not just the reported language
    // code.
    QCOMPARE(S::a11y_add_bill_btn(),
             language == u"zh" ? QStringLiteral("添加账单") : QStringLiteral("Add Bill"));
}

void TestTexts::qlocaleLoading_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("language");

    QTest::newRow("zh_CN") << QLocale(QLocale::Chinese, QLocale::China) << "zh";
    QTest::newRow("zh_TW") << QLocale(QLocale::Chinese, QLocale::Taiwan) << "zh";
    QTest::newRow("zh_Hans_CN")
        << QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China) << "zh";
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "en";
    QTest::newRow("fr") << QLocale(QLocale::French) << "en";
    // The C locale names no language and still loads, with English texts.
    QTest::newRow("C") << QLocale::c() << "en";
}

void TestTexts::qlocaleLoading()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, language);

    S::load(locale);
    QCOMPARE(S::language(), language);
    // locale() gives back the locale exactly as passed, also where the texts fall back: French
    // stays French while language() is "en".
    QCOMPARE(S::locale(), locale);
    QCOMPARE(S::amount(), language == u"zh" ? QStringLiteral("金额") : QStringLiteral("Amount"));
}

void TestTexts::keysMissingInChineseFallBack()
{
    S::loadName(QStringLiteral("zh_CN"));
    QCOMPARE(S::language(), QStringLiteral("zh"));
    // 961 English keys less 957 Chinese ones leave four, the number listed here. A translation
    // added for one of them has to be taken out of this list and out of the counts in
    // tableSizes().
    for (const char *key : {"repeattask_repeat_error", "repeattask_transefer_fee_hint",
                            "search_page_count_prefix", "title_book_detail"}) {
        // This makes sure that the comparisons below really test the fallback. If Chinese had its
        // own entry with the same wording, they would pass without it.
        QVERIFY2(!texts::stored(u"zh", QString::fromLatin1(key)).has_value(), key);
        QVERIFY2(texts::stored(u"en", QString::fromLatin1(key)).has_value(), key);
    }
    QCOMPARE(S::title_book_detail(), QStringLiteral("账本设置"));
    QCOMPARE(S::search_page_count_prefix(), QStringLiteral("已加载"));
    QCOMPARE(S::repeattask_repeat_error(), QStringLiteral("请选择重复周期"));
    QCOMPARE(S::repeattask_transefer_fee_hint(),
             QStringLiteral("转出金额包含手续费，如提现 1000 元，手续费 1 元，到账 1000 元，"
                            "则总金额填写 1001，手续费填写 1 元"));
}

void TestTexts::emptyTextsStayEmpty_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("moneySpace");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("convertToBase");
    QTest::addColumn<QString>("datePrefix");

    // An empty text must not be taken for a missing one. If the empty Chinese money space fell
    // back to English, it would come out as a blank, the value in the next row.
    QTest::newRow("zh") << "zh_CN" << "" << "年" << "折合成本位币" << "号";
    QTest::newRow("en") << "en_US" << " " << "" << "" << "";
    // A locale without a table reads the English texts, empty ones included.
    QTest::newRow("fr") << "fr" << " " << "" << "" << "";
}

void TestTexts::emptyTextsStayEmpty()
{
    QFETCH(QString, locale);
    QFETCH(QString, moneySpace);
    QFETCH(QString, year);
    QFETCH(QString, convertToBase);
    QFETCH(QString, datePrefix);

    S::loadName(locale);
    QCOMPARE(S::common_money_space(), moneySpace);
    QCOMPARE(S::common_year(), year);
    QCOMPARE(S::currency_convert_to_base(), convertToBase);
    QCOMPARE(S::date_prefix(), datePrefix);
}

// The rows pick texts whose line breaks, quotes, edge spaces or punctuation are easily lost when a
// table is edited or regenerated.
void TestTexts::sampleTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("line breaks") << "zh" << "asset_delete_msg"
        << QStringLiteral("将会执行如下操作：\n1.删除与此资产相关的转账、收款、还款、借入借出操作；\n"
                          "2.不会删除此资产下面的收入、支出账单，只是账单不再与此资产关联；\n"
                          "3.如果不再使用此资产，建议隐藏，而不需要删除；\n"
                          "4.删除资产属于非常危险的操作，请务必慎重！");
    QTest::newRow("quotes") << "zh" << "asset_currency_guide_3"
        << QStringLiteral("如果想记录外币的资产，需要先在 \"设置\" 页面开启 \"多币种\" 功能");
    QTest::newRow("quotes only") << "en" << "gzh_feedback" << QStringLiteral("\"柯萝\"公众号");
    // The confirm code dialog shows this text with the digits right behind it, so trimming the
    // last space would join the two.
    QTest::newRow("trailing colon space") << "zh" << "clear_book_confirm_msg"
                                          << QStringLiteral("请在下方输入此确认码: ");
    QTest::newRow("trailing space") << "zh" << "coupon_eg_2"
        << QStringLiteral("还信用卡 1000.00 元，但是有还款优惠 4.00 元，那么第一步金额填写 1000.00 ，"
                          "优惠金额填写 4.00 元，那么实际扣除金额 1000.00-4.00=996.00 ");
    // The two languages differ here only in the spaces around the same words, so neither table may
    // be trimmed.
    QTest::newRow("en leading and trailing") << "en" << "installment_status_count_2"
                                             << QStringLiteral(" 期，剩余 ");
    QTest::newRow("zh without spaces") << "zh" << "installment_status_count_2"
                                       << QStringLiteral("期，剩余");
    QTest::newRow("en trailing") << "en" << "installment_status_count_1"
                                 << QStringLiteral("分期已经完成 ");
    QTest::newRow("comma zh") << "zh" << "common_comma" << QStringLiteral("，");
    QTest::newRow("comma en") << "en" << "common_comma" << QStringLiteral(", ");
    QTest::newRow("ascii question mark") << "zh" << "auth_failed_re_login"
                                         << QStringLiteral("退出登录重新验证?");
    QTest::newRow("gallery zh") << "zh" << "app_image_gallery_name" << QStringLiteral("柯萝");
    QTest::newRow("gallery en") << "en" << "app_image_gallery_name" << QStringLiteral("Kelora");
}

void TestTexts::sampleTexts()
{
    QFETCH(QString, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    S::loadName(locale);
    // The index belongs to the key and not to a language; text() then reads it in the language
    // loaded just above.
    const int index = texts::indexOf(key);
    QVERIFY(index >= 0);
    QCOMPARE(texts::text(index), expected);
    // Four breaks separate the heading and the four numbered points. Counting real newline
    // characters shows that the escapes were turned into line breaks.
    if (key == u"asset_delete_msg")
        QCOMPARE(S::asset_delete_msg().count(u'\n'), 4);
}

void TestTexts::switchingBackAndForth()
{
    S::loadName(QStringLiteral("zh"));
    QCOMPARE(S::a11y_current_month(), QStringLiteral("当前月份"));
    S::loadName(QStringLiteral("en"));
    QCOMPARE(S::a11y_current_month(), QStringLiteral("Current month"));
    // Going back to Chinese shows that a text read earlier in another language is not kept after a
    // switch.
    S::loadName(QStringLiteral("zh"));
    QCOMPARE(S::a11y_current_month(), QStringLiteral("当前月份"));
    QCOMPARE(S::current(), S::current());
}

void TestTexts::initializeMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("registered");

    QTest::newRow("en") << "en" << true;
    QTest::newRow("zh") << "zh" << true;
    QTest::newRow("zh_CN") << "zh_CN" << true;
    QTest::newRow("zh-tw") << "zh-tw" << true;
    // Case does not matter: "EN_us" counts as English just as "en" does.
    QTest::newRow("EN_us") << "EN_us" << true;
    QTest::newRow("fr") << "fr" << false;
    // An empty name and "C" name no language, so they are refused and not treated as English.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("C") << "C" << false;
}

void TestTexts::initializeMessages()
{
    QFETCH(QString, name);
    QFETCH(bool, registered);
    QCOMPARE(S::initializeMessages(name), registered);
}

void TestTexts::supportTest_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("supported");

    QTest::newRow("en") << QLocale(QLocale::English) << true;
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << true;
    // Only the language decides; script and country may be anything.
    QTest::newRow("zh_Hant_TW")
        << QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan) << true;
    QTest::newRow("iw reads as he") << QLocale(QStringLiteral("iw")) << false;
    QTest::newRow("fr") << QLocale(QLocale::French) << false;
    // The C locale loads with English texts in qlocaleLoading(), yet it is not supported: falling
    // back to English does not count as support.
    QTest::newRow("no language") << QLocale::c() << false;
}

void TestTexts::supportTest()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, supported);
    QCOMPARE(S::isSupported(locale), supported);
}

void TestTexts::preferredLanguages_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QString>("language");

    QTest::newRow("chinese first") << QStringList{"zh-Hans-CN", "en-US"} << "zh";
    QTest::newRow("english first") << QStringList{"en-GB", "zh-CN"} << "en";
    // The first supported entry wins, so French is skipped and the second entry decides.
    QTest::newRow("french then chinese") << QStringList{"fr-FR", "zh-TW"} << "zh";
    QTest::newRow("none supported") << QStringList{"fr-FR", "de"} << "en";
    // An empty list gives English, the same as a list without a supported language.
    QTest::newRow("nothing") << QStringList{} << "en";
}

void TestTexts::preferredLanguages()
{
    QFETCH(QStringList, preferred);
    QFETCH(QString, language);

    QCOMPARE(S::resolveLanguage(preferred), language);
    S::loadPreferred(preferred);
    // loadPreferred() loads the bare language, so "zh-Hans-CN" ends as "zh" without script or
    // country, whereas loadName() keeps them.
    QCOMPARE(S::localeName(), language);
    QCOMPARE(S::language(), language);
}

void TestTexts::formattingFollowsLocale()
{
    S::loadName(QStringLiteral("fr"));
    // A default-built QLocale copies the application's default locale, so this shows that loading
    // a name sets that default. Numbers and dates follow French here although the texts are
    // English.
    QCOMPARE(QLocale().language(), QLocale::French);
    QCOMPARE(QLocale().toString(1.5, 'f', 1), QStringLiteral("1,5"));
    QCOMPARE(S::locale().language(), QLocale::French);

    S::loadName(QStringLiteral("zh-cn"));
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    QCOMPARE(QLocale().territory(), QLocale::China);

    S::load(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QCOMPARE(QLocale().territory(), QLocale::UnitedKingdom);
    // MMMM is the full month name, which QLocale takes from its own language data and not from the
    // text tables.
    QCOMPARE(QLocale().toString(QDate(2024, 3, 5), QStringLiteral("MMMM")),
             QStringLiteral("March"));
}

void TestTexts::supportContactFilledIn()
{
    for (const char *locale : {"zh", "en"}) {
        S::loadName(QString::fromLatin1(locale));
        const QString text = S::login_cannot_get_verify_code_weixin();
        // The text carries a placeholder in braces that the getter replaces with the deployed
        // contact. Looking for a leftover brace catches a placeholder that was missed or misspelt.
        QVERIFY2(text.contains(QString::fromUtf8(deploy::kSupportContact)), locale);
        QVERIFY2(!text.contains(u'{'), locale);
        QVERIFY2(text.contains(QStringLiteral("微信")), locale);
    }
    QCOMPARE(texts::stored(u"zh", u"login_cannot_get_verify_code_weixin"),
             texts::stored(u"en", u"login_cannot_get_verify_code_weixin"));
}

void TestTexts::appTitle()
{
    for (const char *locale : {"zh", "en"}) {
        S::loadName(QString::fromLatin1(locale));
        // Both names are the same in either language, unlike app_image_gallery_name, which is
        // "Kelora" in English.
        QCOMPARE(S::app_name_android(), QStringLiteral("柯萝HD"));
        QCOMPARE(S::app_name(), QStringLiteral("柯萝"));
    }
}

KELORA_TEST_MAIN(TestTexts)
#include "tst_texts.moc"
