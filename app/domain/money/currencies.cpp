/*
 * Holds the known world and crypto currencies and answers questions about them by code: names,
 * flags, decimals, limits and which codes share a ledger. The constant rows are turned once into
 * WorldCurrency entries, and lookups, labels and the two public lists read from those. Codes are
 * upper-cased before they are compared, so callers may pass any case. The number of decimals is
 * the base for units, limits and scaling, and these must agree, because amounts are kept as whole
 * numbers of minor units.
 */
#include "domain/money/currencies.h"

#include <algorithm>
#include <array>
#include <unicode/locid.h>

#include "domain/common/text_fold.h"
#include "domain/common/white_space.h"

namespace voma {

namespace {

// The fields are views of string literals, which live as long as the program, so rows and the
// entries built from them need no text of their own.
struct WorldRow {
  std::string_view code;
  std::string_view region;  // whose flag the currency shows
  std::string_view nameZh;
  std::string_view nameEn;
  std::string_view nameRu;
};

// The size must match the number of rows and the arrays in Tables: too many rows do not compile,
// while too few would leave blank entries at the end. Rows are in code order, which is the order
// callers of worldCurrencies see; lookups scan and do not depend on it. A currency used in several
// countries carries one region for its flag, such as CM for XAF and SN for XOF.
constexpr std::array<WorldRow, 154> kWorldRows{{
    {"AED", "AE", "阿联酋迪拉姆", "UAE Dirham", "Дирхам ОАЭ"},
    {"AFN", "AF", "阿富汗尼", "Afghan Afghani", "Афганский афгани"},
    {"ALL", "AL", "阿尔巴尼亚列克", "Albanian Lek", "Албанский лек"},
    {"AMD", "AM", "亚美尼亚德拉姆", "Armenian Dram", "Армянский драм"},
    {"ANG", "CW", "荷属安的列斯盾", "Netherlands Antillean Guilder", "Антильский гульден"},
    {"AOA", "AO", "安哥拉宽扎", "Angolan Kwanza", "Ангольская кванза"},
    {"ARS", "AR", "阿根廷比索", "Argentine Peso", "Аргентинское песо"},
    {"AUD", "AU", "澳大利亚元", "Australian Dollar", "Австралийский доллар"},
    {"AWG", "AW", "阿鲁巴弗罗林", "Aruban Florin", "Арубанский флорин"},
    {"AZN", "AZ", "阿塞拜疆马纳特", "Azerbaijani Manat", "Азербайджанский манат"},
    {"BAM", "BA", "波黑可兑换马克", "Bosnia-Herzegovina Convertible Mark", "Конвертируемая марка"},
    {"BBD", "BB", "巴巴多斯元", "Barbadian Dollar", "Барбадосский доллар"},
    {"BDT", "BD", "孟加拉塔卡", "Bangladeshi Taka", "Бангладешская така"},
    {"BGN", "BG", "保加利亚列弗", "Bulgarian Lev", "Болгарский лев"},
    {"BHD", "BH", "巴林第纳尔", "Bahraini Dinar", "Бахрейнский динар"},
    {"BIF", "BI", "布隆迪法郎", "Burundian Franc", "Бурундийский франк"},
    {"BMD", "BM", "百慕大元", "Bermudian Dollar", "Бермудский доллар"},
    {"BND", "BN", "文莱元", "Brunei Dollar", "Брунейский доллар"},
    {"BOB", "BO", "玻利维亚诺", "Bolivian Boliviano", "Боливийский боливиано"},
    {"BRL", "BR", "巴西雷亚尔", "Brazilian Real", "Бразильский реал"},
    {"BSD", "BS", "巴哈马元", "Bahamian Dollar", "Багамский доллар"},
    {"BTN", "BT", "不丹努尔特鲁姆", "Bhutanese Ngultrum", "Бутанский нгултрум"},
    {"BWP", "BW", "博茨瓦纳普拉", "Botswana Pula", "Ботсванская пула"},
    {"BYN", "BY", "白俄罗斯卢布", "Belarusian Ruble", "Белорусский рубль"},
    {"BZD", "BZ", "伯利兹元", "Belize Dollar", "Белизский доллар"},
    {"CAD", "CA", "加拿大元", "Canadian Dollar", "Канадский доллар"},
    {"CDF", "CD", "刚果法郎", "Congolese Franc", "Конголезский франк"},
    {"CHF", "CH", "瑞士法郎", "Swiss Franc", "Швейцарский франк"},
    {"CLP", "CL", "智利比索", "Chilean Peso", "Чилийское песо"},
    {"CNY", "CN", "人民币", "Chinese Yuan", "Китайский юань"},
    {"COP", "CO", "哥伦比亚比索", "Colombian Peso", "Колумбийское песо"},
    {"CRC", "CR", "哥斯达黎加科朗", "Costa Rican Colón", "Костариканский колон"},
    {"CUP", "CU", "古巴比索", "Cuban Peso", "Кубинское песо"},
    {"CVE", "CV", "佛得角埃斯库多", "Cape Verdean Escudo", "Эскудо Кабо-Верде"},
    {"CZK", "CZ", "捷克克朗", "Czech Koruna", "Чешская крона"},
    {"DJF", "DJ", "吉布提法郎", "Djiboutian Franc", "Франк Джибути"},
    {"DKK", "DK", "丹麦克朗", "Danish Krone", "Датская крона"},
    {"DOP", "DO", "多米尼加比索", "Dominican Peso", "Доминиканское песо"},
    {"DZD", "DZ", "阿尔及利亚第纳尔", "Algerian Dinar", "Алжирский динар"},
    {"EGP", "EG", "埃及镑", "Egyptian Pound", "Египетский фунт"},
    {"ERN", "ER", "厄立特里亚纳克法", "Eritrean Nakfa", "Эритрейская накфа"},
    {"ETB", "ET", "埃塞俄比亚比尔", "Ethiopian Birr", "Эфиопский быр"},
    {"EUR", "EU", "欧元", "Euro", "Евро"},
    {"FJD", "FJ", "斐济元", "Fijian Dollar", "Доллар Фиджи"},
    {"FKP", "FK", "福克兰群岛镑", "Falkland Islands Pound", "Фунт Фолклендских островов"},
    {"GBP", "GB", "英镑", "British Pound", "Фунт стерлингов"},
    {"GEL", "GE", "格鲁吉亚拉里", "Georgian Lari", "Грузинский лари"},
    {"GHS", "GH", "加纳塞地", "Ghanaian Cedi", "Ганский седи"},
    {"GIP", "GI", "直布罗陀镑", "Gibraltar Pound", "Гибралтарский фунт"},
    {"GMD", "GM", "冈比亚达拉西", "Gambian Dalasi", "Гамбийский даласи"},
    {"GNF", "GN", "几内亚法郎", "Guinean Franc", "Гвинейский франк"},
    {"GTQ", "GT", "危地马拉格查尔", "Guatemalan Quetzal", "Гватемальский кетсаль"},
    {"GYD", "GY", "圭亚那元", "Guyanese Dollar", "Гайанский доллар"},
    {"HKD", "HK", "港元", "Hong Kong Dollar", "Гонконгский доллар"},
    {"HNL", "HN", "洪都拉斯伦皮拉", "Honduran Lempira", "Гондурасская лемпира"},
    {"HTG", "HT", "海地古德", "Haitian Gourde", "Гаитянский гурд"},
    {"HUF", "HU", "匈牙利福林", "Hungarian Forint", "Венгерский форинт"},
    {"IDR", "ID", "印尼盾", "Indonesian Rupiah", "Индонезийская рупия"},
    {"ILS", "IL", "以色列新谢克尔", "Israeli New Shekel", "Новый израильский шекель"},
    {"INR", "IN", "印度卢比", "Indian Rupee", "Индийская рупия"},
    {"IQD", "IQ", "伊拉克第纳尔", "Iraqi Dinar", "Иракский динар"},
    {"IRR", "IR", "伊朗里亚尔", "Iranian Rial", "Иранский риал"},
    {"ISK", "IS", "冰岛克朗", "Icelandic Króna", "Исландская крона"},
    {"JMD", "JM", "牙买加元", "Jamaican Dollar", "Ямайский доллар"},
    {"JOD", "JO", "约旦第纳尔", "Jordanian Dinar", "Иорданский динар"},
    {"JPY", "JP", "日元", "Japanese Yen", "Японская иена"},
    {"KES", "KE", "肯尼亚先令", "Kenyan Shilling", "Кенийский шиллинг"},
    {"KGS", "KG", "吉尔吉斯斯坦索姆", "Kyrgyzstani Som", "Киргизский сом"},
    {"KHR", "KH", "柬埔寨瑞尔", "Cambodian Riel", "Камбоджийский риель"},
    {"KMF", "KM", "科摩罗法郎", "Comorian Franc", "Коморский франк"},
    {"KPW", "KP", "朝鲜圆", "North Korean Won", "Северокорейская вона"},
    {"KRW", "KR", "韩元", "South Korean Won", "Южнокорейская вона"},
    {"KWD", "KW", "科威特第纳尔", "Kuwaiti Dinar", "Кувейтский динар"},
    {"KYD", "KY", "开曼群岛元", "Cayman Islands Dollar", "Доллар Островов Кайман"},
    {"KZT", "KZ", "哈萨克斯坦坚戈", "Kazakhstani Tenge", "Казахстанский тенге"},
    {"LAK", "LA", "老挝基普", "Lao Kip", "Лаосский кип"},
    {"LBP", "LB", "黎巴嫩镑", "Lebanese Pound", "Ливанский фунт"},
    {"LKR", "LK", "斯里兰卡卢比", "Sri Lankan Rupee", "Шри-ланкийская рупия"},
    {"LRD", "LR", "利比里亚元", "Liberian Dollar", "Либерийский доллар"},
    {"LSL", "LS", "莱索托洛蒂", "Lesotho Loti", "Лоти Лесото"},
    {"LYD", "LY", "利比亚第纳尔", "Libyan Dinar", "Ливийский динар"},
    {"MAD", "MA", "摩洛哥迪拉姆", "Moroccan Dirham", "Марокканский дирхам"},
    {"MDL", "MD", "摩尔多瓦列伊", "Moldovan Leu", "Молдавский лей"},
    {"MGA", "MG", "马达加斯加阿里亚里", "Malagasy Ariary", "Малагасийский ариари"},
    {"MKD", "MK", "北马其顿第纳尔", "Macedonian Denar", "Македонский денар"},
    {"MMK", "MM", "缅甸元", "Myanmar Kyat", "Мьянманский кьят"},
    {"MNT", "MN", "蒙古图格里克", "Mongolian Tögrög", "Монгольский тугрик"},
    {"MOP", "MO", "澳门元", "Macanese Pataca", "Патака Макао"},
    {"MRU", "MR", "毛里塔尼亚乌吉亚", "Mauritanian Ouguiya", "Мавританская угия"},
    {"MUR", "MU", "毛里求斯卢比", "Mauritian Rupee", "Маврикийская рупия"},
    {"MVR", "MV", "马尔代夫拉菲亚", "Maldivian Rufiyaa", "Мальдивская руфия"},
    {"MWK", "MW", "马拉维克瓦查", "Malawian Kwacha", "Малавийская квача"},
    {"MXN", "MX", "墨西哥比索", "Mexican Peso", "Мексиканское песо"},
    {"MYR", "MY", "马来西亚林吉特", "Malaysian Ringgit", "Малайзийский ринггит"},
    {"MZN", "MZ", "莫桑比克梅蒂卡尔", "Mozambican Metical", "Мозамбикский метикал"},
    {"NAD", "NA", "纳米比亚元", "Namibian Dollar", "Намибийский доллар"},
    {"NGN", "NG", "尼日利亚奈拉", "Nigerian Naira", "Нигерийская найра"},
    {"NIO", "NI", "尼加拉瓜科多巴", "Nicaraguan Córdoba", "Никарагуанская кордоба"},
    {"NOK", "NO", "挪威克朗", "Norwegian Krone", "Норвежская крона"},
    {"NPR", "NP", "尼泊尔卢比", "Nepalese Rupee", "Непальская рупия"},
    {"NZD", "NZ", "新西兰元", "New Zealand Dollar", "Новозеландский доллар"},
    {"OMR", "OM", "阿曼里亚尔", "Omani Rial", "Оманский риал"},
    {"PAB", "PA", "巴拿马巴波亚", "Panamanian Balboa", "Панамский бальбоа"},
    {"PEN", "PE", "秘鲁索尔", "Peruvian Sol", "Перуанский соль"},
    {"PGK", "PG", "巴布亚新几内亚基那", "Papua New Guinean Kina", "Кина Папуа — Новой Гвинеи"},
    {"PHP", "PH", "菲律宾比索", "Philippine Peso", "Филиппинское песо"},
    {"PKR", "PK", "巴基斯坦卢比", "Pakistani Rupee", "Пакистанская рупия"},
    {"PLN", "PL", "波兰兹罗提", "Polish Złoty", "Польский злотый"},
    {"PYG", "PY", "巴拉圭瓜拉尼", "Paraguayan Guaraní", "Парагвайский гуарани"},
    {"QAR", "QA", "卡塔尔里亚尔", "Qatari Riyal", "Катарский риал"},
    {"RON", "RO", "罗马尼亚列伊", "Romanian Leu", "Румынский лей"},
    {"RSD", "RS", "塞尔维亚第纳尔", "Serbian Dinar", "Сербский динар"},
    {"RUB", "RU", "俄罗斯卢布", "Russian Ruble", "Российский рубль"},
    {"RWF", "RW", "卢旺达法郎", "Rwandan Franc", "Франк Руанды"},
    {"SAR", "SA", "沙特里亚尔", "Saudi Riyal", "Саудовский риял"},
    {"SBD", "SB", "所罗门群岛元", "Solomon Islands Dollar", "Доллар Соломоновых Островов"},
    {"SCR", "SC", "塞舌尔卢比", "Seychellois Rupee", "Сейшельская рупия"},
    {"SDG", "SD", "苏丹镑", "Sudanese Pound", "Суданский фунт"},
    {"SEK", "SE", "瑞典克朗", "Swedish Krona", "Шведская крона"},
    {"SGD", "SG", "新加坡元", "Singapore Dollar", "Сингапурский доллар"},
    {"SHP", "SH", "圣赫勒拿镑", "Saint Helena Pound", "Фунт Святой Елены"},
    {"SLE", "SL", "塞拉利昂利昂", "Sierra Leonean Leone", "Леоне Сьерра-Леоне"},
    {"SOS", "SO", "索马里先令", "Somali Shilling", "Сомалийский шиллинг"},
    {"SRD", "SR", "苏里南元", "Surinamese Dollar", "Суринамский доллар"},
    {"SSP", "SS", "南苏丹镑", "South Sudanese Pound", "Южносуданский фунт"},
    {"STN", "ST", "圣多美和普林西比多布拉", "São Tomé and Príncipe Dobra", "Добра Сан-Томе и Принсипи"},
    {"SYP", "SY", "叙利亚镑", "Syrian Pound", "Сирийский фунт"},
    {"SZL", "SZ", "斯威士兰里兰吉尼", "Swazi Lilangeni", "Свазилендский лилангени"},
    {"THB", "TH", "泰铢", "Thai Baht", "Тайский бат"},
    {"TJS", "TJ", "塔吉克斯坦索莫尼", "Tajikistani Somoni", "Таджикский сомони"},
    {"TMT", "TM", "土库曼斯坦马纳特", "Turkmenistani Manat", "Туркменский манат"},
    {"TND", "TN", "突尼斯第纳尔", "Tunisian Dinar", "Тунисский динар"},
    {"TOP", "TO", "汤加潘加", "Tongan Paʻanga", "Тонганская паанга"},
    {"TRY", "TR", "土耳其里拉", "Turkish Lira", "Турецкая лира"},
    {"TTD", "TT", "特立尼达和多巴哥元", "Trinidad and Tobago Dollar", "Доллар Тринидада и Тобаго"},
    {"TWD", "TW", "新台币", "New Taiwan Dollar", "Новый тайваньский доллар"},
    {"TZS", "TZ", "坦桑尼亚先令", "Tanzanian Shilling", "Танзанийский шиллинг"},
    {"UAH", "UA", "乌克兰格里夫纳", "Ukrainian Hryvnia", "Украинская гривна"},
    {"UGX", "UG", "乌干达先令", "Ugandan Shilling", "Угандийский шиллинг"},
    {"USD", "US", "美元", "US Dollar", "Доллар США"},
    {"UYU", "UY", "乌拉圭比索", "Uruguayan Peso", "Уругвайское песо"},
    {"UZS", "UZ", "乌兹别克斯坦苏姆", "Uzbekistani Som", "Узбекский сум"},
    {"VES", "VE", "委内瑞拉玻利瓦尔", "Venezuelan Bolívar", "Венесуэльский боливар"},
    {"VND", "VN", "越南盾", "Vietnamese Dong", "Вьетнамский донг"},
    {"VUV", "VU", "瓦努阿图瓦图", "Vanuatu Vatu", "Вату Вануату"},
    {"WST", "WS", "萨摩亚塔拉", "Samoan Tala", "Самоанская тала"},
    {"XAF", "CM", "中非法郎", "Central African CFA Franc", "Франк КФА BEAC"},
    {"XCD", "AG", "东加勒比元", "East Caribbean Dollar", "Восточнокарибский доллар"},
    {"XOF", "SN", "西非法郎", "West African CFA Franc", "Франк КФА BCEAO"},
    {"XPF", "PF", "太平洋法郎", "CFP Franc", "Франк КФП"},
    {"YER", "YE", "也门里亚尔", "Yemeni Rial", "Йеменский риал"},
    {"ZAR", "ZA", "南非兰特", "South African Rand", "Южноафриканский рэнд"},
    {"ZMW", "ZM", "赞比亚克瓦查", "Zambian Kwacha", "Замбийская квача"},
    {"ZWL", "ZW", "津巴布韦元", "Zimbabwean Dollar", "Зимбабвийский доллар"},
}};

// Has an icon path where a world row has a region, since these currencies have no flag.
struct CryptoRow {
  std::string_view code;
  std::string_view icon;
  std::string_view nameZh;
  std::string_view nameEn;
  std::string_view nameRu;
};

// A row here also makes its code count as crypto and so bars it as a base currency. It does not
// set the decimals: those come from isEightDecimal, and a code not named there gets two.
constexpr std::array<CryptoRow, 10> kCryptoRows{{
    {"BTC", "assets/crypto/btc.svg", "比特币", "Bitcoin", "Биткоин"},
    {"ETH", "assets/crypto/eth.svg", "以太坊", "Ethereum", "Эфириум"},
    {"USDT", "assets/crypto/usdt.svg", "泰达币", "Tether", "Tether"},
    {"USDC", "assets/crypto/usdc.svg", "USD Coin", "USD Coin", "USD Coin"},
    {"BNB", "assets/crypto/bnb.svg", "币安币", "BNB", "BNB"},
    {"XRP", "assets/crypto/xrp.svg", "瑞波币", "XRP", "XRP"},
    {"SOL", "assets/crypto/sol.svg", "索拉纳", "Solana", "Солана"},
    {"TRX", "assets/crypto/trx.svg", "波场币", "TRON", "TRON"},
    {"DOGE", "assets/crypto/doge.svg", "狗狗币", "Dogecoin", "Догикоин"},
    {"ADA", "assets/crypto/ada.svg", "艾达币", "Cardano", "Кардано"},
}};

// Two regional-indicator symbols (U+1F1E6 + letter − 'A') in UTF-8.
std::string flagOf(std::string_view region) {
  std::string flag;
  // Region letters must be capitals from A to Z, since each one is used as an offset from 'A'
  // without a check.
  for (char letter : region) {
    // For "CN", 'C' is 2 past 'A' and gives U+1F1E8, and 'N' is 13 past it and gives U+1F1F3; the
    // two together are drawn as one flag.
    const char32_t cp = U'\U0001F1E6' + static_cast<char32_t>(letter - 'A');
    // The first byte can be constant because these code points lie below U+40000, so their top
    // three bits are zero. U+1F1E8 becomes the bytes F0 9F 87 A8.
    flag += static_cast<char>(0xF0);
    flag += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    flag += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    flag += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return flag;
}

// Keeps the flag strings next to the entries built from them. Copying is barred, so both stay
// together in one object at one address.
struct Tables {
  std::array<std::string, 154> flags;
  std::array<WorldCurrency, 154> world;
  std::array<WorldCurrency, 10> crypto;

  Tables() {
    for (std::size_t i = 0; i < kWorldRows.size(); ++i) {
      const WorldRow& row = kWorldRows[i];
      // The flag has to be stored before the next line builds the entry from it.
      flags[i] = flagOf(row.region);
      world[i] = WorldCurrency{row.code, flags[i], std::nullopt, row.nameZh, row.nameEn, row.nameRu};
    }
    for (std::size_t i = 0; i < kCryptoRows.size(); ++i) {
      const CryptoRow& row = kCryptoRows[i];
      // Crypto entries get an empty flag, which currencyLabel and matches rely on, and an icon in
      // its place.
      crypto[i] = WorldCurrency{row.code, {}, row.icon, row.nameZh, row.nameEn, row.nameRu};
    }
  }
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;
};

// The tables are built on the first call, and C++ makes that safe when several threads call at
// once. There is a single instance, so the pointers and spans handed out stay valid as long as it
// lives, up to the end of the program.
const Tables& tables() {
  static const Tables instance;
  return instance;
}

// Expects an upper-case code. This is the one place that decides which currencies have eight
// decimals; currencyDecimals and everything built on it follow.
bool isEightDecimal(std::string_view upper) { return upper == "BTC" || upper == "ETH"; }

// An empty needle is found in any text, so callers must deal with an empty query themselves.
bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

}  // namespace

std::span<const WorldCurrency> worldCurrencies() { return tables().world; }
std::span<const WorldCurrency> cryptoCurrencies() { return tables().crypto; }

// Changes only the letters a to z and leaves every other byte alone, so UTF-8 text survives and
// the result does not depend on the process locale.
std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string languageCodeOf(std::string_view locale) {
  // ICU reads a null-terminated string, which a string_view does not promise, hence the copy.
  const std::string tag(locale);
  // Canonical form lets different spellings meet: "zh_CN", "zh-Hans-CN" and "zh" all give the
  // language "zh".
  const icu::Locale canonical = icu::Locale::createCanonical(tag.c_str());
  std::string language = canonical.getLanguage();
  for (char& c : language) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return language;
}

// Only the language part of the locale counts, and any language other than Chinese or Russian gets
// the English name.
std::string_view WorldCurrency::nameOf(std::string_view locale) const {
  const std::string language = languageCodeOf(locale);
  if (language == "zh") return nameZh;
  if (language == "ru") return nameRu;
  return nameEn;
}

// All names are searched whatever the display language, so "dollar" finds USD under a Chinese
// interface too. The query is trimmed and folded to match the folded names, and a blank one
// matches every currency, which leaves a list unfiltered.
bool WorldCurrency::matches(std::string_view query) const {
  const std::string q = lowerText(trimWhiteSpace(query));
  if (q.empty()) return true;
  // The flag is compared as it is, since emoji have no case; a pasted flag finds its currency,
  // while the empty flag of a crypto entry matches no query.
  return contains(lowerText(code), q) || contains(lowerText(nameZh), q) || contains(lowerText(nameEn), q) ||
         contains(lowerText(nameRu), q) || contains(flag, q);
}

// Returns null for an empty or unknown code. Otherwise the pointer leads into the shared tables,
// so the caller must not free it and may keep it.
const WorldCurrency* currencyByCode(std::string_view code) {
  if (code.empty()) return nullptr;
  const std::string upper = upperAscii(code);
  for (const auto& list : {worldCurrencies(), cryptoCurrencies()}) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const WorldCurrency& c) { return c.code == upper; });
    // The address is that of the table entry, not of the span being looped over, so it outlives
    // the loop.
    if (found != list.end()) return &*found;
  }
  return nullptr;
}

// A missing or unknown code counts as two decimals. So does every world currency in the table, JPY
// included, whatever is usual for it elsewhere.
int currencyDecimals(std::optional<std::string_view> code) {
  return code && isEightDecimal(upperAscii(*code)) ? 8 : 2;
}

// Must stay ten to the power of currencyDecimals: 100 for two decimals and 100'000'000 for eight.
std::int64_t unitsPerMajor(std::string_view code) { return currencyDecimals(code) == 8 ? 100'000'000 : 100; }

// In major units the limits are 9,999,999.99999999 for eight decimals and 9,999,999,999.99 for
// two. Both counts of units are below 2 to the power of 53, so a double can hold them exactly.
std::int64_t maxUnitsFor(std::string_view code) {
  return currencyDecimals(code) == 8 ? 999'999'999'999'999 : 999'999'999'999;
}

// Converts between sizes of minor units, not between values; an exchange rate has to be applied
// separately. From USD to BTC the difference is 8 - 2 = 6 and the factor 1,000,000; from BTC to
// USD it is one millionth.
double unitsScale(std::string_view source, std::string_view target) {
  const int diff = currencyDecimals(target) - currencyDecimals(source);
  double factor = 1;
  for (int i = 0; i < (diff < 0 ? -diff : diff); ++i) factor *= 10;
  // Dividing once at the end rounds once, where repeated division by ten could round at each step.
  return diff < 0 ? 1 / factor : factor;
}

// Scans the constant rows directly, so it works without building the tables. An unknown code is
// not crypto.
bool isCryptoCurrency(std::string_view code) {
  const std::string upper = upperAscii(code);
  return std::any_of(kCryptoRows.begin(), kCryptoRows.end(), [&](const CryptoRow& row) { return row.code == upper; });
}

// Rules out crypto codes and nothing else, so a code that is in neither table is allowed as well
// and a true result does not mean that the currency is known.
bool isBaseCurrencyAllowed(std::string_view code) { return !isCryptoCurrency(code); }

// USD and USDT count as one ledger currency in either direction, so accountSums adds USDT income
// to a USD account one to one. That works without scaling because both have two decimals. Other
// stablecoins in the table, such as USDC, match only themselves.
bool sameLedgerCurrency(std::string_view a, std::string_view b) {
  const std::string x = upperAscii(a);
  const std::string y = upperAscii(b);
  if (x == y) return true;
  return (x == "USD" && y == "USDT") || (x == "USDT" && y == "USD");
}

// Lists the codes that sameLedgerCurrency accepts for this one, so the two functions must change
// together. The given code comes first in upper case: "usdt" gives USDT, USD, and "EUR" gives EUR
// alone.
std::vector<std::string> ledgerSwapCurrencies(std::string_view code) {
  std::vector<std::string> set{upperAscii(code)};
  if (set.front() == "USD") set.emplace_back("USDT");
  // The check looks at the front, which the line before does not change, so at most one partner is
  // added.
  if (set.front() == "USDT") set.emplace_back("USD");
  return set;
}

// Picks a starting currency by language alone; the country in the locale is ignored, so "zh_TW"
// also gives CNY.
std::string currencyForLanguage(std::string_view locale) {
  const std::string language = languageCodeOf(locale);
  if (language == "zh") return "CNY";
  if (language == "ru") return "RUB";
  return "USD";
}

std::string currencyLabel(std::string_view code, std::string_view locale) {
  const WorldCurrency* currency = currencyByCode(code);
  // An unknown code comes back just as it was passed, without upper-casing, so the label still
  // shows what the record holds.
  if (!currency) return std::string(code);
  std::string label;
  // Skipping an empty flag together with its gap keeps crypto labels from starting with blanks:
  // "btc" in English gives "Bitcoin  BTC", with two spaces between the parts.
  if (!currency->flag.empty()) label.append(currency->flag).append("  ");
  label.append(currency->nameOf(locale)).append("  ").append(currency->code);
  return label;
}

}  // namespace voma
