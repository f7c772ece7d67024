/*
 * Checks how saving a cloud's address, pin, token and identity changes the list of saved clouds,
 * with plain values and no app state, server or disk. Most tests build a list with cloud() and
 * hand it with one input to plan(). No result means the save is refused; otherwise the plan holds
 * the resulting entry and the whole new list. The last tests cover the questions around a save:
 * which books sit at an address, and whether a new pin would touch books in use.
 */
#include <gtest/gtest.h>

#include "state/transfer/saved_cloud_rules.h"

namespace voma {
namespace {

// The parameters are not in SavedCloud's field order: the name comes last here but second there,
// so a case can leave out token, identity and name.
SavedCloud cloud(std::string id, std::string url, std::string pin, std::string token = "", std::string cloudId = "",
                 std::string name = "Home server") {
  return SavedCloud{std::move(id), std::move(name), std::move(url), std::move(pin), std::move(token), std::move(cloudId)};
}

const std::string kIdA = "cloud-identity-aaaaaaaa";
const std::string kIdB = "cloud-identity-bbbbbbbb";

// New entries get the fixed id "cloud-new", so a result with that id was created, while one with
// an id from the list was matched to a stored cloud.
std::optional<CloudUpsertPlan> plan(const std::vector<SavedCloud>& clouds, SavedCloudInput input) {
  return planCloudUpsert(clouds, input, [] { return std::string("cloud-new"); });
}

std::vector<std::string> ids(const std::vector<SavedCloud>& clouds) {
  std::vector<std::string> out;
  for (const SavedCloud& each : clouds) out.push_back(each.id);
  return out;
}

TEST(SavedCloudRules, SavesThatAreRefused) {
  const std::vector<SavedCloud> saved{cloud("cloud-1", "https://a.example", "pin-a", "", kIdA),
                                      cloud("cloud-2", "https://lan.example", "pin-shared"),
                                      cloud("cloud-3", "https://other.example", "pin-shared")};
  struct Case {
    const char* why;
    SavedCloudInput input;
  };
  // An input holds the identity first, the token second, the pin fourth and the address fifth. A
  // pin of only white space counts as empty. The fifth row reaches cloud-1 despite its trailing
  // slash and matching pin, but brings kIdB where kIdA is stored. In the last row kIdB could take
  // over cloud-2 or cloud-3 equally well, so neither is picked.
  const Case cases[] = {
      {"not https", {"", "", "", "pin", "http://a.example"}},
      {"no host", {"", "", "", "pin", "https://"}},
      {"white space in the address", {"", "", "", "pin", "https://a b.example"}},
      {"empty pin", {"", "", "", " \n ", "https://new.example"}},
      {"the address belongs to another identity", {kIdB, "", "", "pin-a", "https://a.example/"}},
      {"two saved clouds without identity share the pin", {kIdB, "", "", "pin-shared", "https://x.example"}},
  };
  for (const Case& c : cases) EXPECT_FALSE(plan(saved, c.input)) << c.why;
}

TEST(SavedCloudRules, TheSameAddressWithANewPinKeepsTheEntryAndPutsItLast) {
  const std::vector<SavedCloud> saved{cloud("cloud-1", "https://a.example", "pin-old", "tok"),
                                      cloud("cloud-2", "https://b.example", "pin-b")};
  // The trailing slash does not matter when addresses are compared, and the stored form goes
  // without it.
  const auto result = plan(saved, {"", "", "", "pin-new", "https://a.example/"});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->entry.id, "cloud-1");
  EXPECT_EQ(result->entry.pin, "pin-new");
  EXPECT_EQ(result->entry.url, "https://a.example");
  EXPECT_EQ(result->entry.name, "Home server");  // an empty name keeps the stored one
  EXPECT_EQ(result->entry.token, "tok");         // and so does an empty token
  // The entry carries "tok" either way; this flag tells a caller whether the token came with this
  // save or was only kept.
  EXPECT_FALSE(result->tokenGiven);
  EXPECT_EQ(result->matchedUrl, "https://a.example");
  EXPECT_EQ(ids(result->clouds), (std::vector<std::string>{"cloud-2", "cloud-1"}));
}

TEST(SavedCloudRules, ANewEntryIsNamedByItsHostAndTakesTheGivenValues) {
  // The token is trimmed before it is stored. The name is empty and there is no older entry to
  // take one from, so it becomes the host with its port, without scheme or slash.
  const auto result = plan({}, {kIdA, " tok \n", "", "pin", "https://a.example:8443/"});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->entry.id, "cloud-new");
  EXPECT_EQ(result->entry.name, "a.example:8443");
  EXPECT_EQ(result->entry.token, "tok");
  EXPECT_EQ(result->entry.cloudId, kIdA);
  EXPECT_TRUE(result->tokenGiven);
  EXPECT_FALSE(result->matchedUrl);
}

TEST(SavedCloudRules, AnIdentityMetForTheFirstTimeTakesOverTheOneEntryWithItsPinOrToken) {
  const std::vector<SavedCloud> saved{cloud("cloud-1", "https://old.example", "pin-a", "tok-1"),
                                      cloud("cloud-2", "https://b.example", "pin-b", "tok-2")};
  // No stored entry has this identity or address, so the pin decides: "pin-a" belongs to cloud-1
  // alone, and that entry has no identity of its own yet.
  const auto byPin = plan(saved, {kIdA, "", "", "pin-a", "https://new.example"});
  ASSERT_TRUE(byPin);
  EXPECT_EQ(byPin->entry.id, "cloud-1");
  EXPECT_EQ(byPin->entry.cloudId, kIdA);
  // The address before the move, not the one just given.
  EXPECT_EQ(byPin->matchedUrl, "https://old.example");
  EXPECT_EQ(ids(byPin->clouds), (std::vector<std::string>{"cloud-2", "cloud-1"}));

  // Planned from the same untouched list. "pin-new" matches nothing, so the token "tok-2" leads to
  // cloud-2.
  const auto byToken = plan(saved, {kIdA, "tok-2", "", "pin-new", "https://new.example"});
  ASSERT_TRUE(byToken);
  EXPECT_EQ(byToken->entry.id, "cloud-2");
}

// A server that only claims a saved cloud's identity, from another address and
// with another certificate, takes nothing along unless the stored token or the
// user vouches for it.
TEST(SavedCloudRules, AMoveOnTheServersIdentityAloneNeedsTheTokenOrTheUser) {
  // The two lists differ only in the stored token, which shows what that token adds to the
  // decision.
  const std::vector<SavedCloud> withToken{cloud("cloud-1", "https://a.example", "pin-a", "tok", kIdA)};
  const std::vector<SavedCloud> withoutToken{cloud("cloud-1", "https://a.example", "pin-a", "", kIdA)};
  struct Case {
    const char* why;
    const std::vector<SavedCloud>* saved;
    SavedCloudInput input;
    bool accepted;
  };
  // Changing only the address or only the pin is accepted without a token, because the other value
  // still ties the input to cloud-1. When both change, either the stored token or the user's
  // confirmation is needed, and an empty token never counts as equal to an empty stored one.
  const Case cases[] = {
      {"new address and pin, no token", &withToken, {kIdA, "", "", "pin-x", "https://evil.example"}, false},
      {"new address and pin, wrong token", &withToken, {kIdA, "other", "", "pin-x", "https://evil.example"}, false},
      {"new address and pin, the stored token", &withToken, {kIdA, "tok", "", "pin-x", "https://moved.example"}, true},
      {"empty stored token vouches for nothing", &withoutToken, {kIdA, "", "", "pin-x", "https://evil.example"}, false},
      {"confirmed by the user", &withoutToken, {kIdA, "", "", "pin-x", "https://moved.example", true}, true},
      {"new address, same pin", &withoutToken, {kIdA, "", "", "pin-a", "https://moved.example"}, true},
      {"same address, new pin", &withoutToken, {kIdA, "", "", "pin-x", "https://a.example"}, true},
  };
  for (const Case& c : cases) {
    const auto result = plan(*c.saved, c.input);
    EXPECT_EQ(result.has_value(), c.accepted) << c.why;
    if (result) {
      EXPECT_EQ(result->entry.id, "cloud-1") << c.why;
      // An accepted move rewrites the one entry; it must not leave the old address behind as a
      // second cloud.
      EXPECT_EQ(result->clouds.size(), 1u) << c.why;
    }
    // The question does not depend on the answer: the confirmed row is accepted, yet
    // identityOnlyMove still reports it. The row with the stored token is accepted without
    // confirmation, so nothing is reported there.
    const bool asks = identityOnlyMove(*c.saved, c.input).has_value();
    EXPECT_EQ(asks, !c.accepted || c.input.moveConfirmed) << c.why;
  }
}

TEST(SavedCloudRules, BooksOfACloudAreTheNonLocalBooksAtItsAddress) {
  // This book has the same address as atA and keeps the default mode, so its mode alone must leave
  // it out.
  Book local{};
  local.id = "b-local";
  local.serverUrl = "https://a.example";
  Book atA{};
  atA.id = "b-a";
  atA.mode = BookMode::private_;
  atA.serverUrl = "https://a.example/";
  Book atB{};
  atB.id = "b-b";
  atB.mode = BookMode::private_;
  atB.serverUrl = "https://b.example";
  Book noAddress{};
  noAddress.id = "b-none";
  noAddress.mode = BookMode::private_;
  const std::vector<Book> books{local, atA, atB, noAddress};
  EXPECT_EQ(cloudBookIds(books, "https://a.example"), std::vector<std::string>{"b-a"});
  // A second address widens the search to books at either one. The book without an address matches
  // neither.
  EXPECT_EQ(cloudBookIds(books, "https://a.example", "https://b.example"), (std::vector<std::string>{"b-a", "b-b"}));
  EXPECT_TRUE(cloudInUse(books, cloud("c", "https://b.example/", "p")));
  EXPECT_FALSE(cloudInUse(books, cloud("c", "https://c.example", "p")));
}

TEST(SavedCloudRules, APinChangeIsAskedOnlyForACloudThatBooksUse) {
  const std::vector<SavedCloud> saved{cloud("cloud-1", "https://a.example:8443", "sha256:AAAAbbbbCCCCdddd", "", kIdA),
                                      cloud("cloud-2", "https://b.example", "pin-b")};
  Book atA{};
  atA.id = "b-a";
  atA.mode = BookMode::private_;
  atA.serverUrl = "https://a.example:8443";
  struct Case {
    const char* why;
    std::vector<Book> books;
    SavedCloudInput input;
    bool asked;
  };
  // The second row changes both address and pin on identity alone and is still asked about,
  // although plan() would need a confirmation for such a move. The last row is not asked about,
  // since that save is refused whatever the user says. In the fifth row the only book sits at
  // cloud-1, so cloud-2 may change its pin freely.
  const Case cases[] = {
      {"same address, new pin, in use", {atA}, {"", "", "", "sha256:eeeeFFFFgggg0000", "https://a.example:8443/"}, true},
      {"same identity elsewhere, new pin, in use", {atA}, {kIdA, "", "", "pin-x", "https://moved.example"}, true},
      {"same pin", {atA}, {"", "", "", "sha256:AAAAbbbbCCCCdddd", "https://a.example:8443"}, false},
      {"not in use", {}, {"", "", "", "pin-new", "https://a.example:8443"}, false},
      {"another cloud's address", {atA}, {"", "", "", "pin-new", "https://b.example"}, false},
      {"a new cloud", {atA}, {"", "", "", "pin-new", "https://c.example"}, false},
      {"refused: the address belongs to another identity", {atA}, {kIdB, "", "", "pin-new", "https://a.example:8443"}, false},
  };
  for (const Case& c : cases) {
    const std::optional<CloudPinChange> change = cloudPinChange(saved, c.books, c.input);
    EXPECT_EQ(change.has_value(), c.asked) << c.why;
  }
  const CloudPinChange change = *cloudPinChange(saved, {atA}, cases[0].input);
  EXPECT_EQ(change.host, "a.example:8443");
  // The prefix skips "sha256:" and keeps twelve characters, so "AAAAbbbbCCCCdddd" is cut to
  // "AAAAbbbbCCCC". A shorter pin is trimmed and returned whole.
  EXPECT_EQ(pinPrefix(change.oldPin), "AAAAbbbbCCCC");
  EXPECT_EQ(pinPrefix(change.newPin), "eeeeFFFFgggg");
  EXPECT_EQ(pinPrefix(" short "), "short");
}

}  // namespace
}  // namespace voma
