// Start-up: preferences, vault, data revision, catalog or first-start identity.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <regex>

#include "domain/pairing/member_device.h"
#include "state/tests/state_fixture.h"
#include "state/profile/app_profile.h"
#include "state/figures/book_figures.h"

namespace voma::tests {
namespace {

// Checks how a start turns stored preferences and a vault file into a running state. A test writes
// the preferences, and a vault where one is needed, then calls loadState and compares the state
// with what is stored afterwards. Between them the tests cover a first start, a normal one, the
// wiping of older data, and damaged or absent files. A second loadState within a test plays the
// next start over the same storage.
const Bytes kKey(32, 0x33);

class LoadTest : public StateFixture {
 protected:
  // A vault holding one configuration row of "b1" under its own key.
  void prepareVaultRows() {
    auto vault = openVault();
    runToEnd(vault->saveDeviceWrap("b1", kKey));
    BookConfigPayload config;
    config.book = Book::fromJson(Json{{"id", "b1"}, {"name", "Home"}});
    // The configuration is written at revision 40 and the entry below at 57, so a test can tell
    // the ledger's mark from an earlier write.
    vault->writeConfigPayload(kKey, "b1", config.toJson(), 40);
    vault->putPayload(kKey, "b1", "tx-1", "tx", Json{{"id", "tx-1"}}, 57);
  }

  // Parses the stored text, not the state in memory, so it shows only what has really been
  // written.
  Json storedCatalog() { return Json::parse(pref("book_catalog").toStdString()); }
  std::vector<std::string> bookIds() {
    std::vector<std::string> ids;
    for (const Book& each : state->books) ids.push_back(each.id);
    return ids;
  }
};

TEST_F(LoadTest, AFirstStartMintsADeviceCodeAndWritesAnEmptyCatalog) {
  setPref("perm_groups", R"([{"id":"pg-x","bookId":""}])");
  AppState& s = loadState();
  const std::regex code("^VOMA-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$");
  EXPECT_TRUE(std::regex_match(s.device.deviceCode, code)) << s.device.deviceCode;
  EXPECT_TRUE(looksLikeDeviceId(s.device.deviceId)) << "the sync identity is bound at once";
  EXPECT_EQ(s.device.deviceCode, deviceShortCode(s.device.deviceId));
  // The empty book id is the key under which this device itself is listed as a member while there
  // is no book.
  EXPECT_EQ(access().members()[""].at(0).id, s.device.deviceId);
  EXPECT_EQ(access().members()[""].at(0).deviceCode, s.deviceCardText);
  EXPECT_TRUE(s.books.empty());
  EXPECT_EQ(s.book().id, "book-missing");
  EXPECT_TRUE(s.started());
  EXPECT_EQ(pref("data_rev"), "2");
  const Json catalog = storedCatalog();
  EXPECT_EQ(catalog["currentBookId"], "");
  EXPECT_EQ(catalog["seq"], 100);
  EXPECT_EQ(catalog["books"], Json::array());
  EXPECT_FALSE(hasPref("perm_groups")) << "older keys are removed once migrated";
  EXPECT_EQ(s.figures().dashCards, defaultDashCards());

  // Started again, the same catalog is found and kept.
  const std::string before = pref("book_catalog").toStdString();
  // Copied, because the next loadState replaces the state that s refers to.
  const DeviceProfile first = s.device;
  loadState();
  EXPECT_EQ(pref("book_catalog").toStdString(), before);
  EXPECT_EQ(state->device.deviceCode, first.deviceCode) << "the same identity is found again";
  EXPECT_EQ(state->device.deviceId, first.deviceId);
}

TEST_F(LoadTest, AStoredCatalogLoadsWithModesRevisionsAndSettings) {
  prepareVaultRows();
  setPref("data_rev", 2);
  // The list mixes a mode under another word ("cloud", written back as "private"), an item that is
  // no object, a book without a mode and a local one. The bare 7 is skipped and does not count as
  // damage.
  setPref("book_catalog",
          R"({"currentBookId":"gone","seq":321,"month":"2024-03-05T10:20:30.123","books":[)"
          R"({"id":"b1","name":"Home","mode":"cloud","cover":"/c.png"},7,{"id":"b2","name":"Trip"},)"
          R"({"id":"b3","name":"Club","mode":"local"}]})");
  // The capital letter makes this an unknown theme, so the system theme is used.
  setPref("theme_mode", "Dark");
  setPref("locale_override", "ru");
  setPref("dash_cards", "[]");
  AppState& s = loadState();
  EXPECT_EQ(bookIds(), (std::vector<std::string>{"b1", "b2", "b3"}));
  EXPECT_EQ(s.currentBookId, "b1") << "an unknown current book falls back to the first";
  EXPECT_EQ(s.books[0].mode, BookMode::private_);
  EXPECT_EQ(s.books[0].coverPath, "/c.png");
  EXPECT_EQ(access().modeKnown(), (std::set<std::string>{"b1", "b3"}));
  // The fraction .123 of a second is 123000 microseconds.
  EXPECT_EQ(Clock::toLocal(s.figures().month).microsecond, 123000);
  EXPECT_EQ(access().revConfig()["b1"], s.store()->revisionMarks("b1").config);
  EXPECT_EQ(access().revLedger()["b1"], 57);
  // No row of b2 is in the vault, so it gets no mark at all, not a mark of zero.
  EXPECT_FALSE(access().revConfig().contains("b2"));
  ASSERT_EQ(access().members()["b1"].size(), 1u);
  EXPECT_EQ(access().members()["b1"][0].role, MemberRole::owner);
  EXPECT_EQ(s.profile().themeMode, ThemeMode::system);
  EXPECT_EQ(s.profile().localeOverride, "ru");
  EXPECT_EQ(s.figures().dashCards, defaultDashCards());
  EXPECT_EQ(Json::parse(pref("dash_cards").toStdString()).size(), 5u) << "\"[]\" is rewritten with the defaults";
  // No loaded id is numbered above the stored counter, so 321 itself is handed out.
  EXPECT_EQ(s.nextId("tx"), "tx-321-" + s.device.deviceId);
  EXPECT_FALSE(s.catalogReadDamaged());

  runToEnd(s.persistCatalog());
  const Json books = storedCatalog()["books"];
  EXPECT_EQ(books[0]["mode"], "private");
  EXPECT_FALSE(books[1].contains("mode")) << "an unknown mode stays unknown";
  EXPECT_EQ(books[2]["mode"], "local");
}

TEST_F(LoadTest, ABadCatalogItemCostsOnlyItselfAndTheTextIsKeptAside) {
  // Makes the vault file, since a catalog that names books stops the start when there is none.
  openVault();
  setPref("data_rev", 2);
  // A name that is a number makes the middle book unreadable. Its neighbours load, and the whole
  // text is stored under a second key.
  const QString text = R"({"currentBookId":"b2","books":[{"id":"b1","name":"A"},{"id":"bx","name":5},{"id":"b2","name":"B"}]})";
  setPref("book_catalog", text);
  AppState& s = loadState();
  EXPECT_EQ(bookIds(), (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(s.currentBookId, "b2");
  EXPECT_TRUE(s.catalogReadDamaged());
  EXPECT_EQ(pref("book_catalog_unreadable"), text);

  setPref("book_catalog", R"({"seq":"x","books":[{"id":"b1","name":"A"}]})");
  loadState();
  EXPECT_EQ(bookIds(), std::vector<std::string>{"b1"}) << "a bad counter does not cost the books";
  // The unreadable counter falls back to 100, the number a fresh state starts at.
  EXPECT_EQ(access().seq(), 100);

  setPref("book_catalog", "not json");
  loadState();
  EXPECT_TRUE(state->books.empty());
  EXPECT_EQ(pref("book_catalog_unreadable"), "not json");
}

TEST_F(LoadTest, TheDataRevisionWipesOlderDataOnlyOnce) {
  // No revision, no rows: older data is dropped, the stored catalog with it.
  setPref("book_catalog", R"({"books":[{"id":"b1","name":"A"}]})");
  setPref("book_locks", "{}");
  // Neither a revision nor a vault exists here, so the catalog is taken for older data and
  // dropped, and revision 2 is stored.
  loadState();
  EXPECT_TRUE(state->books.empty());
  EXPECT_FALSE(hasPref("book_locks"));
  EXPECT_EQ(pref("data_rev"), "2");
}

TEST_F(LoadTest, AMissingRevisionNeverWipesAVaultOfTheCurrentLayout) {
  // The rows in the vault are the only difference from the test before: they keep the catalog, and
  // the absent revision is filled in as 2.
  prepareVaultRows();
  setPref("book_catalog", R"({"books":[{"id":"b1","name":"Home"}]})");
  AppState& s = loadState();
  EXPECT_EQ(bookIds(), std::vector<std::string>{"b1"});
  EXPECT_TRUE(s.store()->hasRows());
  EXPECT_EQ(pref("data_rev"), "2");
}

// The vault file gone while the catalog still names books: the start stops the way
// it does for an empty vault, and nothing takes the place of what is missing.
TEST_F(LoadTest, AMissingVaultWhileTheCatalogNamesBooksStopsTheStart) {
  prepareVaultRows();
  setPref("data_rev", 2);
  const QString catalog = R"({"currentBookId":"b1","seq":120,"books":[{"id":"b1","name":"Home"}]})";
  setPref("book_catalog", catalog);
  loadState();
  runToEnd(state->flushPendingWrites().settled());
  // The queued writes have run out and the state is ended before the file is removed, so neither
  // can alter the catalog or the secrets compared below.
  state.reset();
  const std::filesystem::path vault = paths.appSupportDir / kVaultFileName;
  ASSERT_TRUE(std::filesystem::remove(vault));
  const std::string catalogBefore = pref("book_catalog").toStdString();
  const auto secretsBefore = secrets->entries();

  // Two starts in a row, so that a failed one is also shown to leave nothing behind that would let
  // the next one pass.
  for (int start = 0; start < 2; ++start) {
    std::string error = "no error";
    try {
      loadState();
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_TRUE(error.starts_with("the vault is damaged: ")) << error;
    EXPECT_FALSE(std::filesystem::exists(vault)) << "no empty vault is made in its place";
    EXPECT_EQ(pref("book_catalog").toStdString(), catalogBefore);
    EXPECT_EQ(secrets->entries(), secretsBefore) << "the key slots stay";
  }

  // A catalog without books needs no vault: the start goes on and makes one.
  setPref("book_catalog", R"({"currentBookId":"","books":[]})");
  loadState();
  EXPECT_TRUE(std::filesystem::exists(vault));
}

TEST_F(LoadTest, TheDemonstrationCatalogIsWipedAndAnyOtherKept) {
  prepareVaultRows();
  setPref("data_rev", 2);
  // Only a catalog whose books are just these two is wiped, and the stray 3 does not prevent it.
  // With b9 in the list, as further down, book-daily is kept too.
  setPref("book_catalog", R"({"books":[{"id":"book-daily"},{"id":"book-trip"},3]})");
  AppState& s = loadState();
  EXPECT_TRUE(s.books.empty());
  EXPECT_FALSE(s.store()->hasRows());
  EXPECT_NE(s.device.deviceCode, "CQFU-6F4L-0VNW") << "a first start follows";

  setPref("book_catalog", R"({"books":[{"id":"book-daily"},{"id":"b9"}]})");
  loadState();
  EXPECT_EQ(bookIds(), (std::vector<std::string>{"book-daily", "b9"}));
  setPref("book_catalog", R"({"books":[]})");
  loadState();
  EXPECT_TRUE(state->books.empty());
  EXPECT_EQ(state->currentBookId, "");
}

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty one.
std::string fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

// Finds the copies by the file's own name followed by ".damaged-" and any ending, in name order.
QStringList damagedCopiesOf(const QString& path) {
  const QFileInfo info(path);
  return info.dir().entryList({info.fileName() + ".damaged-*"}, QDir::Files, QDir::Name);
}

// A preferences file with a line that cannot be read never stops the start: what
// could be read is kept, the file is set aside once, the user is told once, and
// later writes succeed.
TEST_F(LoadTest, DamagedPreferencesAreSetAsideAndTheStartGoesOn) {
  openVault();  // the book the catalog names lives in it
  // The first text is a section heading without its closing bracket, the second a line of raw
  // bytes.
  const char* damages[] = {"\n[General", "\n\x01\xfe[\xff\x7f\n\x9c]=\x02[x"};
  for (const char* damage : damages) {
    SCOPED_TRACE(testing::PrintToString(damage));
    // Each round starts clean: the state ends before its file goes, and copies left by the round
    // before are deleted, or the count of one below would not hold.
    state.reset();
    QFile::remove(prefsFile());
    for (const QString& copy : damagedCopiesOf(prefsFile())) QFile::remove(QFileInfo(prefsFile()).dir().filePath(copy));
    setPref("data_rev", 2);
    setPref("theme_mode", "dark");
    setPref("book_catalog", R"({"currentBookId":"b1","books":[{"id":"b1","name":"Home","mode":"local"}]})");
    {
      // The inner block closes the file, so the added bytes are on disk before they are read back
      // and before the start.
      QFile file(prefsFile());
      ASSERT_TRUE(file.open(QIODevice::Append));
      file.write(damage);
    }
    const std::string damaged = fileBytes(prefsFile());

    AppState& s = loadState();
    EXPECT_TRUE(s.started());
    EXPECT_EQ(bookIds(), std::vector<std::string>{"b1"}) << "what could be read is kept";
    EXPECT_EQ(s.profile().themeMode, ThemeMode::dark);
    EXPECT_TRUE(s.takePreferencesDamagedNotice());
    EXPECT_FALSE(s.takePreferencesDamagedNotice()) << "told once";
    const QStringList copies = damagedCopiesOf(prefsFile());
    ASSERT_EQ(copies.size(), 1);
    // The copy must equal the damaged file byte for byte, including the part that could not be
    // read.
    EXPECT_EQ(fileBytes(QFileInfo(prefsFile()).dir().filePath(copies[0])), damaged);

    // Writes a setting after the damage and starts again: the new file reads well, so there is no
    // notice and no second copy.
    runToEnd(s.profile().setThemeMode(ThemeMode::light));
    EXPECT_EQ(pref("theme_mode"), "light");
    loadState();
    EXPECT_FALSE(state->takePreferencesDamagedNotice());
    EXPECT_EQ(damagedCopiesOf(prefsFile()).size(), 1) << "a readable file is not set aside";
  }
}

}  // namespace
}  // namespace voma::tests
