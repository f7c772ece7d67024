// The local profile in its seal, the older plain profile, the profile in member
// records, and the theme and language settings.
#include <QLocale>

#include "domain/crypto/profile_seal.h"
#include "state/tests/state_fixture.h"
#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"

namespace voma::tests {
namespace {

// Must differ from the device key, or the check that the device key no longer opens a locked
// profile would prove nothing.
const Bytes kAppKey(32, 0x77);

class ProfileTest : public StateFixture {
 protected:
  // Reads through the vault rather than the loaded AppState, so a test compares what was stored
  // and not what is still in memory.
  std::optional<std::string> sealText() {
    auto vault = openVault();
    return vault->readProfileSeal();
  }
  Bytes deviceKey() { return openVault()->deviceKey(); }
  // Runs until the pending writes have settled. Tests that read the seal after an update call this
  // first, as the update may still have writes under way.
  void settle() { runToEnd(state->flushPendingWrites().settled()); }
};

TEST_F(ProfileTest, AFirstStartGetsAGivenNameSealedUnderTheDeviceKey) {
  AppState& s = loadState();
  EXPECT_TRUE(s.profile().saved());
  const std::string name = s.profile().name();
  EXPECT_FALSE(name.empty());
  // "我" is the placeholder name that the member records below also use; a first start has to pick
  // something else.
  EXPECT_NE(name, "我");
  EXPECT_EQ(s.device.name, name);
  const auto seal = sealText();
  ASSERT_TRUE(seal);
  const auto opened = openLocalProfile(*seal, deviceKey());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->name, name);
  // The next start reads it back.
  EXPECT_EQ(loadState().profile().name(), name);
}

TEST_F(ProfileTest, AnEditIsSealedAndAppliedToThisDevicesMembers) {
  AppState& s = loadState();
  // The outer spaces are trimmed before the name is kept. The colour is 4279312947, too large for
  // a signed 32-bit integer, so it is passed as std::int64_t.
  runToEnd(s.profile().update("  Ann  ", std::string("star"), std::int64_t{0xff112233}));
  settle();
  EXPECT_EQ(s.profile().name(), "Ann");
  EXPECT_EQ(s.profile().icon(), "star");
  EXPECT_EQ(s.profile().color(), 0xff112233);
  const auto opened = openLocalProfile(*sealText(), deviceKey());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->name, "Ann");
  EXPECT_EQ(opened->icon, "star");

  // A blank name keeps the old one; the profile is stored all the same.
  runToEnd(s.profile().update("   "));
  settle();
  EXPECT_EQ(s.profile().name(), "Ann");
}

// Four books carry this device's id: an owner with the placeholder name, an owner with a name of
// its own, a plain member, and an owner with the name from the first start. The rename must skip
// the second alone, along with the stranger in the third book. The checks read the member records
// in memory, so no settle() is needed.
TEST_F(ProfileTest, OwnersWithAChosenNameKeepIt) {
  AppState& s = loadState();
  auto& members = access().members();
  Person placeholderOwner;
  placeholderOwner.id = s.device.deviceId;
  placeholderOwner.name = "我";
  placeholderOwner.role = MemberRole::owner;
  Person namedOwner = placeholderOwner;
  namedOwner.name = "Boss";
  namedOwner.alias = "The boss";
  // Still has this device's id. A plain member takes the profile name even when its record says
  // "Someone"; a chosen name is protected for owners.
  Person member = placeholderOwner;
  member.name = "Someone";
  member.role = MemberRole::member;
  member.alias = "Member alias";
  Person stranger;
  stranger.id = "p-other";
  stranger.name = "Other";
  members["b-1"] = {placeholderOwner};
  members["b-2"] = {namedOwner};
  members["b-3"] = {member, stranger};
  Person givenOwner = placeholderOwner;
  givenOwner.name = s.profile().name();  // the one picked at random on the first start
  members["b-4"] = {givenOwner};
  runToEnd(s.profile().update("Ann"));
  EXPECT_EQ(members["b-1"][0].name, "Ann");
  // The alias was unset and takes the new name. An alias that is already there, as in b-3, stays
  // while the name beside it changes.
  EXPECT_EQ(members["b-1"][0].alias, std::optional<std::string>("Ann"));
  EXPECT_EQ(members["b-2"][0].name, "Boss");
  EXPECT_EQ(members["b-2"][0].alias, std::optional<std::string>("The boss"));
  EXPECT_EQ(members["b-3"][0].name, "Ann");
  EXPECT_EQ(members["b-3"][0].alias, std::optional<std::string>("Member alias"));
  EXPECT_EQ(members["b-3"][1].name, "Other");
  EXPECT_EQ(members["b-4"][0].name, "Ann") << "a name the program picked was never chosen by anyone";
  EXPECT_EQ(members["b-4"][0].alias, std::optional<std::string>("Ann"));

  // The name the profile gave a book follows the next rename; the one chosen there stays.
  runToEnd(s.profile().update("Anna"));
  // Both books hold "Ann" by now, the profile's former name, so they follow to "Anna". "Boss"
  // matches neither that nor the placeholder.
  EXPECT_EQ(members["b-4"][0].name, "Anna");
  EXPECT_EQ(members["b-1"][0].name, "Anna");
  EXPECT_EQ(members["b-2"][0].name, "Boss");
}

TEST_F(ProfileTest, UnderTheAppLockTheProfileIsSealedWithTheAppKey) {
  AppState& s = loadState();
  s.appLock().on = true;
  // The key is put in place directly, so the test needs no unlocking. With the lock on and a key
  // present, the profile must be sealed with this key.
  access().appKey() = kAppKey;
  runToEnd(s.profile().update("Locked Ann"));
  settle();
  const auto seal = sealText();
  ASSERT_TRUE(seal);
  // The device key alone must not reveal the profile once the lock is on.
  EXPECT_FALSE(openLocalProfile(*seal, deviceKey()));
  ASSERT_TRUE(openLocalProfile(*seal, kAppKey));
  EXPECT_EQ(openLocalProfile(*seal, kAppKey)->name, "Locked Ann");

  // While locked nothing is written.
  access().appKey().reset();
  runToEnd(access().persistProfile(true));
  EXPECT_EQ(sealText(), seal);
  s.appLock().on = false;
}

TEST_F(ProfileTest, TheOlderPlainProfileMovesIntoTheSeal) {
  // Both old settings have to be in place before loadState(), because the move into the seal
  // happens while loading.
  setPref("profile", R"({"name":"  Olga ","icon":"cat","color":4278190335})");
  // The second element, 7, is not an object. It is dropped without losing the payee before it, so
  // one payee remains.
  setPref("reimburse_payees", R"([{"id":"pay-1","name":"Olga","account":"123"},7])");
  AppState& s = loadState();
  EXPECT_EQ(s.profile().name(), "Olga");
  EXPECT_EQ(s.profile().icon(), "cat");
  EXPECT_EQ(s.profile().color(), 4278190335);
  ASSERT_EQ(s.reimbursePayees.size(), 1u);
  EXPECT_EQ(s.reimbursePayees[0].account, "123");
  EXPECT_FALSE(hasPref("profile"));
  EXPECT_FALSE(hasPref("reimburse_payees"));
  const auto opened = openLocalProfile(*sealText(), deviceKey());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->name, "Olga");
  EXPECT_EQ(opened->payees.size(), 1u);
}

TEST_F(ProfileTest, ASealThatDoesNotOpenIsNeitherShownNorOverwritten) {
  {
    auto vault = openVault();
    LocalProfile hidden;
    hidden.name = "Hidden";
    // Sealed with a key other than the device key, so loading finds a seal it cannot open. The
    // block ends the vault's scope before the state is loaded.
    vault->writeProfileSeal(sealLocalProfile(Bytes(32, 0x01), hidden, true));
  }
  const auto before = sealText();
  AppState& s = loadState();
  // The unreadable profile counts as not saved, yet a start must not replace it with a newly named
  // one, or the sealed data would be lost.
  EXPECT_FALSE(s.profile().saved());
  EXPECT_EQ(sealText(), before);
}

// ---- theme and language -------------------------------------------------------------

TEST_F(ProfileTest, TheThemeIsStoredAndPulsed) {
  AppState& s = loadState();
  int pulses = 0;
  // Counts the signals, to be compared with the state's own pulse counter after the three changes.
  QObject::connect(&s, &AppState::appearanceChanged, [&] { ++pulses; });
  struct Case {
    ThemeMode mode;
    const char* stored;
  };
  for (const Case& c : {Case{ThemeMode::light, "light"}, Case{ThemeMode::dark, "dark"}, Case{ThemeMode::system, "system"}}) {
    runToEnd(s.profile().setThemeMode(c.mode));
    EXPECT_EQ(pref("theme_mode"), c.stored);
    EXPECT_EQ(s.profile().themeMode, c.mode);
  }
  EXPECT_EQ(pulses, 3);
  EXPECT_EQ(s.appearancePulse(), 3);
  // Matching is by exact case: "LIGHT" is not "light", and an unknown value falls back to the
  // system theme.
  setPref("theme_mode", "LIGHT");
  EXPECT_EQ(loadState().profile().themeMode, ThemeMode::system);
}

TEST_F(ProfileTest, TheLanguageOverrideKeepsOnlyTheLanguageCode) {
  AppState& s = loadState();
  struct Case {
    std::optional<std::string> given;
    std::optional<std::string> stored;
  };
  // Region parts are cut at either separator, "zh_CN" to "zh" and "en-US" to "en". The older
  // Hebrew code "iw" becomes "he". An empty string clears the override just as no value does.
  for (const Case& c : {Case{"ru", "ru"}, Case{"zh_CN", "zh"}, Case{"en-US", "en"}, Case{"iw", "he"},
                        Case{std::nullopt, std::nullopt}, Case{"", std::nullopt}}) {
    SCOPED_TRACE(c.given.value_or("(none)"));
    runToEnd(s.profile().setLocaleOverride(c.given));
    EXPECT_EQ(s.profile().localeOverride, c.stored);
    if (c.stored) {
      EXPECT_EQ(pref("locale_override").toStdString(), *c.stored);
      EXPECT_EQ(s.profile().uiLanguage(), *c.stored);
    } else {
      EXPECT_FALSE(hasPref("locale_override"));
      // Without an override the full system locale name is returned, in a form such as "de_DE",
      // not the bare language code.
      EXPECT_EQ(s.profile().uiLanguage(), QLocale::system().name().toStdString());
    }
  }
  // The loop ended with the override cleared, so one is set again to show that the shortened code
  // survives a restart.
  runToEnd(s.profile().setLocaleOverride("ru_RU"));
  EXPECT_EQ(loadState().profile().localeOverride, std::optional<std::string>("ru"));
}

}  // namespace
}  // namespace voma::tests
