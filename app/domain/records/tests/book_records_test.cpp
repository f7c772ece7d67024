/*
 * Pins the JSON form and the copy rules of books, accounts, categories and merchants. Many tests
 * parse a small literal, check the defaults and the exact text written, then read that text again
 * and expect an equal record. Comparing whole dumps makes the order of keys part of the check.
 * Others feed values of the wrong type and separate the keys that fall back to a default from
 * those that throw RecordTypeError.
 */
#include <gtest/gtest.h>

#include "domain/records/account.h"
#include "domain/records/book.h"
#include "domain/records/category.h"
#include "domain/common/json.h"
#include "domain/records/merchant.h"
#include "domain/common/record_errors.h"

namespace voma {
namespace {

TEST(BookJson, LocalBookWritesNullServerAndZeroStamps) {
  Book book;
  book.id = "book-abcde-p-me";
  book.name = "Home";
  const Json json = book.toJson();
  // cloudInitializing is not among the expected keys because it is unset here, whereas the unset
  // server fields are written as null.
  const Json expected = Json::parse(R"({"id":"book-abcde-p-me","name":"Home","mode":"local",
    "baseCurrency":"CNY","nameAt":0,"currencyAt":0,"coverAt":0,"serverUrl":null,
    "serverKey":null,"tlsPin":null,"restrictedView":false})");
  EXPECT_EQ(json.dump(), expected.dump());
  EXPECT_EQ(Book::fromJson(json), book);
}

TEST(BookJson, CloudBookRoundTripsWithoutCoverFields) {
  Book book;
  book.id = "b1";
  book.mode = BookMode::private_;
  book.cloudInitializing = true;
  book.serverUrl = "https://sync.example:8443";
  book.serverKey = "token";
  book.tlsPin = "pin";
  book.nameAt = 5;
  book.coverPath = "/tmp/cover.png";
  const Json json = book.toJson();
  EXPECT_EQ(json["mode"], "private");
  EXPECT_EQ(json["cloudInitializing"], true);
  EXPECT_FALSE(json.contains("coverPath"));
  // The cover path is not written, so a book read back cannot have it; the expected book is
  // therefore the original with its cover cleared.
  BookChanges noCover;
  noCover.clearCover = true;
  const Book expected = book.copyWith(noCover);
  EXPECT_EQ(Book::fromJson(json), expected);
}

TEST(BookJson, ModeReading) {
  struct Case {
    const char* json;
    BookMode mode;
  };
  // The word cloud is read as private. Matching is case-sensitive, so Private ends up as local,
  // just like an unknown word, a missing key or null.
  const Case cases[] = {
      {R"({"mode":"private"})", BookMode::private_}, {R"({"mode":"cloud"})", BookMode::private_},
      {R"({"mode":"Private"})", BookMode::local},    {R"({"mode":"local"})", BookMode::local},
      {R"({"mode":"other"})", BookMode::local},      {R"({})", BookMode::local},
      {R"({"mode":null})", BookMode::local},
  };
  for (const Case& c : cases) EXPECT_EQ(Book::fromJson(Json::parse(c.json)).mode, c.mode) << c.json;
  // The fallback to local does not cover other JSON types: a number or a boolean throws.
  EXPECT_THROW(Book::fromJson(Json::parse(R"({"mode":1})")), RecordTypeError);
  EXPECT_THROW(Book::fromJson(Json::parse(R"({"mode":true})")), RecordTypeError);
}

TEST(BookJson, TolerantKeysNeverFail) {
  // The string "true" and the number 1 both leave the flag off. The string "12" gives a stamp of
  // 0, while the number 7.9 is cut to 7.
  const Book book = Book::fromJson(Json::parse(
      R"({"cloudInitializing":"true","nameAt":"12","currencyAt":7.9,"coverAt":false})"));
  EXPECT_FALSE(book.cloudInitializing);
  EXPECT_EQ(book.nameAt, 0);
  EXPECT_EQ(book.currencyAt, 7);
  EXPECT_EQ(book.coverAt, 0);
  EXPECT_FALSE(Book::fromJson(Json::parse(R"({"cloudInitializing":1})")).cloudInitializing);
}

TEST(BookJson, WrongTypesFail) {
  // These keys are strict where the stamps above are lenient: one value of the wrong type fails
  // the whole book.
  for (const char* json : {R"({"id":1})", R"({"name":[]})", R"({"baseCurrency":2})",
                           R"({"serverUrl":3})", R"({"tlsPin":{}})", R"({"restrictedView":"yes"})"}) {
    EXPECT_THROW(Book::fromJson(Json::parse(json)), RecordTypeError) << json;
  }
  EXPECT_THROW(Book::fromJson(Json::array()), RecordTypeError);
}

TEST(BookCopy, ClearFlagsWinOverValues) {
  Book book;
  book.serverUrl = "https://a";
  book.serverKey = "k";
  book.tlsPin = "p";
  book.coverFileId = "f";
  BookChanges server;
  // A new address and clearServer are set together to show that the flag wins, and that it takes
  // the key and the pin along with the address.
  server.serverUrl = "https://b";
  server.clearServer = true;
  const Book cleared = book.copyWith(server);
  EXPECT_FALSE(cleared.serverUrl);
  EXPECT_FALSE(cleared.serverKey);
  EXPECT_FALSE(cleared.tlsPin);
  EXPECT_EQ(cleared.coverFileId, "f");

  BookChanges want;
  want.coverWant = "c2";
  const Book wanted = book.copyWith(want);
  Book expected = book;
  expected.coverWant = "c2";
  EXPECT_EQ(wanted, expected);
  // A new value and the clear flag meet again here: the result is no wanted cover, neither c3 nor
  // the earlier c2.
  want.coverWant = "c3";
  want.clearCoverWant = true;
  EXPECT_FALSE(wanted.copyWith(want).coverWant);
  BookChanges noFile;
  noFile.clearCoverFile = true;
  EXPECT_FALSE(book.copyWith(noFile).coverFileId);
}

TEST(AccountJson, DefaultsAndRoundTrip) {
  const Account account = Account::fromJson(Json::parse(R"({"id":"a1","name":"Wallet"})"));
  EXPECT_EQ(account.currency, "CNY");
  EXPECT_EQ(account.icon, "coins");
  EXPECT_EQ(account.color, 0xffc8924a);
  EXPECT_EQ(account.type, AccountType::cash);
  const Json json = account.toJson();
  // 4291334730 is 0xffc8924a in decimal. The absent merchantId is written as null, while "at"
  // stays out of the text until a stamp is set, as the copy below does with 9.
  EXPECT_EQ(json.dump(),
            R"({"id":"a1","bookId":"","name":"Wallet","currency":"CNY","icon":"coins","color":4291334730,)"
            R"("openingCents":0,"type":"cash","merchantId":null,"hidden":false})");
  AccountChanges stamp;
  stamp.changedAt = 9;
  const Account stamped = account.copyWith(stamp);
  EXPECT_EQ(stamped.toJson()["at"], 9);
  EXPECT_EQ(Account::fromJson(stamped.toJson()), stamped);
}

TEST(AccountJson, TypeReading) {
  struct Case {
    const char* json;
    AccountType type;
  };
  // Both fund and stock are folded into invest. Credit, with its capital letter, and bank are not
  // recognised and read as cash.
  const Case cases[] = {
      {R"({"type":"fund"})", AccountType::invest},      {R"({"type":"stock"})", AccountType::invest},
      {R"({"type":"virtual"})", AccountType::virtual_}, {R"({"type":"receivable"})", AccountType::receivable},
      {R"({"type":"Credit"})", AccountType::cash},      {R"({"type":"bank"})", AccountType::cash},
      {R"({})", AccountType::cash},
  };
  for (const Case& c : cases) EXPECT_EQ(Account::fromJson(Json::parse(c.json)).type, c.type) << c.json;
  EXPECT_THROW(Account::fromJson(Json::parse(R"({"type":3})")), RecordTypeError);
  // The amount must be a JSON integer: 1.0 throws although its value is whole.
  EXPECT_THROW(Account::fromJson(Json::parse(R"({"openingCents":1.0})")), RecordTypeError);
  EXPECT_THROW(Account::fromJson(Json::parse(R"({"hidden":0})")), RecordTypeError);
}

TEST(AccountType, UsesMerchant) {
  EXPECT_FALSE(usesMerchant(AccountType::invest));
  EXPECT_FALSE(usesMerchant(AccountType::virtual_));
  EXPECT_FALSE(usesMerchant(AccountType::cash));
  EXPECT_TRUE(usesMerchant(AccountType::receivable));
  EXPECT_TRUE(usesMerchant(AccountType::platform));
  EXPECT_TRUE(usesMerchant(AccountType::liability));
}

TEST(AccountCopy, KeepsIdentityAndKind) {
  Account account;
  account.id = "a1";
  account.type = AccountType::platform;
  account.merchantId = "m1";
  // The changes name no id, type or merchant, so the copy must take these three from the source
  // account.
  AccountChanges changes;
  changes.name = "N";
  changes.currency = "USD";
  changes.hidden = true;
  changes.openingCents = 5;
  const Account copy = account.copyWith(changes);
  EXPECT_EQ(copy.id, "a1");
  EXPECT_EQ(copy.type, AccountType::platform);
  EXPECT_EQ(copy.merchantId, "m1");
  EXPECT_EQ(copy.name, "N");
  EXPECT_EQ(copy.currency, "USD");
  EXPECT_TRUE(copy.hidden);
  EXPECT_EQ(copy.openingCents, 5);
}

TEST(CategoryJson, DefaultsTolerantEnumsAndRoundTrip) {
  const Category category =
      Category::fromJson(Json::parse(R"({"id":"c1","group":7,"type":"refund","isParent":true})"));
  EXPECT_EQ(category.icon, "other");
  EXPECT_EQ(category.color, 0xff6b6560);
  EXPECT_EQ(category.group, CategoryGroup::life);
  EXPECT_EQ(category.type, TxType::expense);
  // 4285228384 is the default colour 0xff6b6560 in decimal.
  EXPECT_EQ(category.toJson().dump(),
            R"({"id":"c1","bookId":"","name":"","icon":"other","color":4285228384,"group":"life",)"
            R"("type":"expense","parentId":null,"isParent":true})");
  Category child = Category::fromJson(
      Json::parse(R"({"id":"c2","group":"crypto","type":"income","parentId":"c1","at":3})"));
  EXPECT_EQ(child.group, CategoryGroup::crypto);
  EXPECT_EQ(child.type, TxType::income);
  EXPECT_EQ(Category::fromJson(child.toJson()), child);
  EXPECT_THROW(Category::fromJson(Json::parse(R"({"parentId":1})")), RecordTypeError);
}

TEST(CategoryCopy, NewParentNeverChangesIsParent) {
  Category category;
  category.parentId = "p1";
  CategoryChanges parent;
  parent.parentId = "p2";
  const Category copy = category.copyWith(parent);
  EXPECT_EQ(copy.parentId, "p2");
  // The flag is not derived from parentId: moving the category from p1 to p2 leaves it at its
  // default, false.
  EXPECT_FALSE(copy.isParent);
  CategoryChanges name;
  name.name = "x";
  // Changes without a parentId keep the present parent, p1, rather than clearing it.
  EXPECT_EQ(category.copyWith(name).parentId, "p1");
}

TEST(MerchantJson, DefaultsAndRoundTrip) {
  const Merchant merchant = Merchant::fromJson(Json::parse(R"({"id":"m1","name":"Shop"})"));
  EXPECT_EQ(merchant.icon, "shop");
  EXPECT_EQ(merchant.toJson().dump(), R"({"id":"m1","bookId":"","name":"Shop","icon":"shop"})");
  MerchantChanges changes;
  changes.name = "Shop 2";
  // The stamp is set so that the round trip also covers a stamped merchant; the dump above has no
  // "at" key.
  changes.changedAt = 4;
  const Merchant copy = merchant.copyWith(changes);
  EXPECT_EQ(Merchant::fromJson(copy.toJson()), copy);
  EXPECT_THROW(Merchant::fromJson(Json::parse(R"({"icon":false})")), RecordTypeError);
}

}  // namespace
}  // namespace voma
