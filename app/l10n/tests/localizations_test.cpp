// The three text sets, how the language is chosen, and switching without a restart.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "l10n/localizations_qml.h"

namespace voma {
namespace {

TEST(Localization, ResolvesTheLanguage) {
  struct Case {
    const char* name;
    QString override;
    QStringList system;
    QString expected;
  };
  // Each row gives the override, then the system's locales in order of preference. With "fr-FR",
  // "ru-RU", "zh-CN" the unsupported French is passed over and Russian wins before Chinese is
  // considered. An override of "de" gives English even though the system prefers Chinese, so an
  // unsupported override does not fall back to the system.
  const Case cases[] = {
      {"traditional Chinese system", "", {"zh-TW"}, "zh"},
      {"script and region", "", {"zh_Hant_HK"}, "zh"},
      {"French system", "", {"fr-FR"}, "en"},
      {"first supported preference wins", "", {"fr-FR", "ru-RU", "zh-CN"}, "ru"},
      {"no system locales", "", {}, "en"},
      {"override wins over the system", "ru", {"zh-CN"}, "ru"},
      {"override outside the three shows English", "de", {"zh-CN"}, "en"},
      {"upper-case code", "", {"RU"}, "ru"},
  };
  // The case name is printed on a failure, and the remaining cases still run.
  for (const auto& c : cases) EXPECT_EQ(resolveLanguage(c.override, c.system), c.expected) << c.name;
}

TEST(Localization, LooksUpTheThreeSets) {
  const AppLocalizations& zh = lookupAppLocalizations("zh");
  EXPECT_EQ(zh.localeName, "zh");
  EXPECT_EQ(zh.feeCategoryParent, "转账费用");
  EXPECT_EQ(lookupAppLocalizations("zh-TW").localeName, "zh");
  EXPECT_EQ(lookupAppLocalizations("ru").account, "Счёт");
  EXPECT_EQ(lookupAppLocalizations("en").feeCategoryChild, "Fee");
  // The lookup is stricter than resolveLanguage: French resolves to English there but throws here,
  // so a raw locale has to be resolved first.
  EXPECT_THROW(lookupAppLocalizations("fr"), std::invalid_argument);
}

TEST(Localization, ProgressTextsTakeTheWholePercentage) {
  // The argument is already a percentage, 42 and not 0.42; 0 and 100 below cover both ends.
  EXPECT_EQ(lookupAppLocalizations("en").uploadBookProgress(42), "Uploading ledger records 42%");
  EXPECT_EQ(lookupAppLocalizations("ru").uploadCloudCheckProgress(7), "Проверка записей в облаке 7%");
  EXPECT_EQ(lookupAppLocalizations("zh").switchLocalProgress(100), "正在整理账本 并退出云端。100%");
  EXPECT_EQ(lookupAppLocalizations("en").switchLocalProgress(0),
            "Organizing the ledger and leaving the cloud. 0%");
}

TEST(Localization, PicksTheVariantOfTheActiveSet) {
  EXPECT_EQ(lookupAppLocalizations("en").pick("Save", "Готово", "完成"), "Save");
  EXPECT_EQ(lookupAppLocalizations("ru").pick("Save", "Готово", "完成"), "Готово");
  EXPECT_EQ(lookupAppLocalizations("zh").shared("saveRecord"), "保存");
  EXPECT_EQ(lookupAppLocalizations("ru").shared("save"), "Готово");
  EXPECT_EQ(lookupAppLocalizations("en").shared("attachmentLimit"), "Up to 9");
  // An unknown name gives an empty text and does not throw.
  EXPECT_EQ(lookupAppLocalizations("en").shared("no such text"), "");
}

TEST(Localization, OverrideSwitchesAtOnceAndClearingReturnsToTheSystem) {
  LocalizationsQml texts;
  // Fixed locales replace those of the machine, so the result does not depend on where the test
  // runs.
  texts.setSystemLocales({"zh-TW"});
  EXPECT_EQ(texts.localeName(), "zh");
  // The spy starts after the locales are set, so it counts the signal of the override alone.
  QSignalSpy changed(&texts, &LocalizationsQml::changed);
  texts.setLanguageOverride("ru");
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(texts.category(), "Категория");
  texts.setLanguageOverride("");
  // The system's "zh-TW" was kept while the override was active, so clearing the override brings
  // Chinese back.
  EXPECT_EQ(texts.category(), "分类");
}

}  // namespace
}  // namespace voma
