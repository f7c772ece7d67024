// Pulled records meeting their local copies: the stamp decides, ties go to the
// local copy when stamped or preferred, deletions outrank every stamp.
#include <gtest/gtest.h>

#include "domain/sync/sync_merge.h"

namespace voma {
namespace {

// A minimal record for the merge template, which reaches book, id and stamp only through the
// functions passed to it.
struct MergeRow {
  std::string book;
  std::string id;
  std::int64_t at = 0;
  std::string from;  // "L" or "P", to tell which copy survived
  bool operator==(const MergeRow&) const = default;
};

// Joins id and origin, so "xL" means that the local copy of x survived, and the order of the list
// is the order of the merge.
std::vector<std::string> tags(const std::vector<MergeRow>& rows) {
  std::vector<std::string> out;
  for (const MergeRow& row : rows) out.push_back(row.id + row.from);
  return out;
}

// The merge is always for book "b". Rows of another book can then be put in the local list to show
// that they pass through.
std::vector<MergeRow> merge(const std::vector<MergeRow>& pulled, const std::vector<MergeRow>& local, SyncMergeOptions<MergeRow> options) {
  return mergeSyncedById<MergeRow>("b", [](const MergeRow& r) { return r.book; }, [](const MergeRow& r) { return r.id; }, pulled, local,
                              options);
}

// Options that compare stamps. Without atOf every row counts as stamp 0, and only preferLocal
// decides.
SyncMergeOptions<MergeRow> stamped() {
  SyncMergeOptions<MergeRow> options;
  options.atOf = [](const MergeRow& r) { return r.at; };
  return options;
}

// The larger stamp wins whatever preferLocal says, so local 7 against pulled 9 loses even when
// preferred. Equal stamps above 0 go to the local copy, while equal stamps of 0 or below count as
// unstamped and leave the choice to preferLocal.
TEST(SyncMerge, TieBreakTable) {
  const struct {
    std::int64_t local, pulled;
    bool preferLocal, localWins;
  } cases[] = {
      {9, 7, false, true}, {5, 5, false, true}, {0, 0, true, true}, {0, 0, false, false},
      {7, 9, true, false}, {-1, -1, true, true}, {-1, -1, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(syncLocalWins(c.local, c.pulled, c.preferLocal), c.localWins)
        << "local " << c.local << " pulled " << c.pulled << " prefer " << c.preferLocal;
    // The same pair goes through a whole merge, so the template and syncLocalWins can't drift
    // apart.
    auto options = stamped();
    options.preferLocal = c.preferLocal;
    EXPECT_EQ(tags(merge({{"b", "x", c.pulled, "P"}}, {{"b", "x", c.local, "L"}}, options)),
              std::vector<std::string>{c.localWins ? "xL" : "xP"});
  }
}

// The stamps 9 and 99 are there to be ignored: with no atOf the local 99 gives no advantage.
TEST(SyncMerge, WithoutStampsThePulledCopyWinsUnlessLocalIsPreferred) {
  SyncMergeOptions<MergeRow> options;  // no atOf: every stamp counts as 0
  EXPECT_EQ(tags(merge({{"b", "x", 9, "P"}}, {{"b", "x", 99, "L"}}, options)), std::vector<std::string>{"xP"});
  options.preferLocal = true;
  EXPECT_EQ(tags(merge({{"b", "x", 9, "P"}}, {{"b", "x", 99, "L"}}, options)), std::vector<std::string>{"xL"});
}

// By stamp the local x would win with 9 against 1, and y exists only locally. Both still leave,
// because the deleted ids are taken out whichever side holds them.
TEST(SyncMerge, DeletedIdsLeaveWhateverTheStamps) {
  auto options = stamped();
  options.deletedIds = {"x", "y"};
  EXPECT_EQ(tags(merge({{"b", "x", 1, "P"}, {"b", "z", 1, "P"}}, {{"b", "x", 9, "L"}, {"b", "y", 9, "L"}}, options)),
            std::vector<std::string>{"zP"});
}

// X belongs to another book and comes first. B is taken from the pulled side, as 2 beats 1, C is
// new, and A has no pulled partner and so goes last. The local row with an empty id disappears.
TEST(SyncMerge, OrderOfTheResult) {
  const std::vector<MergeRow> local{{"other", "X", 0, "L"}, {"b", "A", 1, "L"}, {"b", "B", 1, "L"}, {"b", "", 1, "L"}};
  const std::vector<MergeRow> pulled{{"b", "B", 2, "P"}, {"b", "C", 1, "P"}};
  EXPECT_EQ(tags(merge(pulled, local, stamped())), (std::vector<std::string>{"XL", "BP", "CP", "AL"}))
      << "other books, merged in pulled order, then local leftovers; empty ids dropped";
  // With preserveLocalOrder, B keeps its local place after A though its content is the pulled
  // copy. Only C, unknown locally, moves to the front.
  auto keep = stamped();
  keep.preserveLocalOrder = true;
  EXPECT_EQ(tags(merge({{"b", "C", 1, "P"}, {"b", "B", 2, "P"}}, local, keep)),
            (std::vector<std::string>{"CP", "XL", "AL", "BP"}))
      << "new ones first, local ones where they stood";
}

// A member with just an id and a stamp; all other fields keep their defaults, so it has no device.
Person member(std::string id, std::int64_t at) {
  Person p;
  p.id = std::move(id);
  p.at = at;
  return p;
}

// The removed ids filter only the local side. "m-removed" exists only locally and goes, while
// "m-back" is on the same list but arrives in the pull and stays.
TEST(SyncMerge, MembersRemovedAndKept) {
  Person removedLocal = member("m-removed", 1);
  Person keptLocal = member("m-kept", 1);
  Person pulledRemoved = member("m-back", 1);
  const auto merged = mergeSyncedMembers({"m-removed", "m-back"}, {pulledRemoved, member("", 3)},
                                         {removedLocal, keptLocal, member("", 1)}, false);
  std::vector<std::string> ids;
  for (const Person& p : merged) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"m-back", "m-kept"}))
      << "a pulled member is taken even when removed; empty ids dropped on both sides";
}

// The pulled member is newer, 9 against 5, but names no device. The result is then a mixture:
// name, color and devices stay local, while role, permission groups, alias and stamp come from the
// pull.
TEST(SyncMerge, ANewerMemberWithoutDevicesKeepsTheLocalDevice) {
  Person local = member("m-1", 5);
  local.name = "Local name";
  local.color = 1;
  local.devices = std::vector<MemberDevice>{{"d0000000001", "VOMA-AAAA-BBBB", 0}};
  local.note = "local note";
  local.alias = "local alias";
  Person pulled = member("m-1", 9);
  pulled.name = "Pulled name";
  pulled.role = MemberRole::admin;
  pulled.permGroupIds = {"g-1"};
  pulled.alias = "pulled alias";
  const Person merged = mergeSyncedMembers({}, {pulled}, {local}, false).at(0);
  EXPECT_EQ(merged.name, "Local name");
  EXPECT_EQ(merged.color, 1);
  EXPECT_EQ(merged.devices, local.devices);
  EXPECT_EQ(merged.role, MemberRole::admin);
  EXPECT_EQ(merged.permGroupIds, std::vector<std::string>{"g-1"});
  EXPECT_EQ(merged.at, 9);
  EXPECT_EQ(merged.alias, "pulled alias");
  EXPECT_EQ(merged.note, "local note") << "a pulled member without a note keeps the local one";

  // A device code alone counts as having a device, though the devices list is still empty. The
  // pulled name now wins, but the missing note is still filled from the local member.
  pulled.deviceCode = "VOMA-CCCC-DDDD";
  const Person taken = mergeSyncedMembers({}, {pulled}, {local}, false).at(0);
  EXPECT_EQ(taken.name, "Pulled name") << "a pulled member with a device is taken whole";
  EXPECT_EQ(taken.note, "local note");
  EXPECT_EQ(mergeSyncedMembers({}, {pulled}, {local}, false).size(), 1u);
  EXPECT_EQ(mergeSyncedMembers({}, {member("m-1", 5)}, {local}, false).at(0), local) << "equal stamps: local";
}

// Rates and their times are separate maps, so a code can have a time without a rate. That state
// means the rate was taken away at that time.
BookFx fx(RateMap manual, std::map<std::string, std::int64_t> at) {
  BookFx f;
  f.manualPerUsd = std::move(manual);
  f.manualAt = std::move(at);
  return f;
}

// Times decide first, per currency. Codes without a time on either side fall back to the pulled
// rate, then the local one, unless the code was cleared. A clearing has no force over a code that
// carries a time, so EUR with time 5 keeps 7.1.
TEST(SyncMerge, ManualRatesByTheirTimes) {
  const struct {
    const char* what;
    BookFx local, pulled;
    std::set<std::string> cleared;
    RateMap rates;
    std::map<std::string, std::int64_t> times;
    // Set where equal times must give the same result from either side, so that two devices
    // merging each other's copy end up alike. The untimed cases can't promise this, since there
    // the pulled rate is preferred.
    bool symmetric = false;
  } cases[] = {
      {"later pulled time wins", fx({{"EUR", 7.1}}, {{"EUR", 100}}), fx({{"EUR", 7.2}}, {{"EUR", 200}}), {},
       {{"EUR", 7.2}}, {{"EUR", 200}}},
      {"later local time wins", fx({{"EUR", 7.1}}, {{"EUR", 300}}), fx({{"EUR", 7.2}}, {{"EUR", 200}}), {},
       {{"EUR", 7.1}}, {{"EUR", 300}}},
      {"equal times: the larger rate", fx({{"EUR", 7.2}}, {{"EUR", 100}}), fx({{"EUR", 7.1}}, {{"EUR", 100}}), {},
       {{"EUR", 7.2}}, {{"EUR", 100}}, true},
      {"equal times, one side without a rate: none, time kept", fx({{"EUR", 7.1}}, {{"EUR", 100}}),
       fx({}, {{"EUR", 100}}), {}, {}, {{"EUR", 100}}, true},
      {"no times: pulled rate", fx({{"EUR", 7.1}}, {}), fx({{"EUR", 7.2}}, {}), {}, {{"EUR", 7.2}}, {}},
      {"no times, pulled side empty: local rate", fx({{"EUR", 7.1}}, {}), fx({}, {}), {}, {{"EUR", 7.1}}, {}},
      {"no times, cleared: none", fx({{"EUR", 7.1}}, {}), fx({{"EUR", 7.2}}, {}), {"EUR"}, {}, {}},
      {"a time outranks a clearing", fx({{"EUR", 7.1}}, {{"EUR", 5}}), fx({}, {}), {"EUR"}, {{"EUR", 7.1}},
       {{"EUR", 5}}},
  };
  for (const auto& c : cases) {
    const BookFx merged = mergeSyncedFx(c.local, c.pulled, c.cleared);
    EXPECT_EQ(merged.manualPerUsd, c.rates) << c.what;
    EXPECT_EQ(merged.manualAt, c.times) << c.what;
    if (c.symmetric) {
      const BookFx swapped = mergeSyncedFx(c.pulled, c.local, c.cleared);
      EXPECT_EQ(swapped.manualPerUsd, c.rates) << c.what << ", sides swapped";
      EXPECT_EQ(swapped.manualAt, c.times) << c.what << ", sides swapped";
    }
  }
}

// Fetched rates follow updatedUnix and the provider switch follows providerAt. The two are decided
// apart, so one merge can take the rates from one side and the switch from the other.
TEST(SyncMerge, FetchedRatesAndProviderSwitch) {
  BookFx local, pulled;
  local.autoPerUsd = {{"EUR", 1.0}};
  local.updatedUnix = 10;
  local.nextUpdateUnix = 50;
  local.useProvider = true;
  local.providerAt = 3;
  pulled.autoPerUsd = {{"EUR", 2.0}};
  pulled.updatedUnix = 10;
  pulled.nextUpdateUnix = 40;
  // Both fetches are stamped 10, so the pulled rates are taken, yet the next update is the local
  // 50 and not the pulled 40.
  const BookFx tie = mergeSyncedFx(local, pulled, {});
  EXPECT_EQ(tie.autoPerUsd, pulled.autoPerUsd) << "a tie takes the pulled fetch";
  EXPECT_EQ(tie.nextUpdateUnix, 50);
  EXPECT_TRUE(tie.useProvider) << "later switch time (3 > 0)";
  EXPECT_EQ(tie.providerAt, 3);
  // One second more is enough to bring back the local rates. The switch times are now both 3,
  // which moves the switch to its tie rule.
  local.updatedUnix = 11;
  pulled.providerAt = 3;
  const BookFx later = mergeSyncedFx(local, pulled, {});
  EXPECT_EQ(later.autoPerUsd, local.autoPerUsd);
  EXPECT_EQ(later.updatedUnix, 11);
  EXPECT_TRUE(later.useProvider) << "equal switch times: on when either is on";
  EXPECT_TRUE(mergeSyncedFx(pulled, local, {}).useProvider) << "either order";
}

// Of the four lines only two name a currency: "fx:eur:off" counts as EUR, since the code is put in
// upper case, and "fx:USD:off" counts as it stands. "name" and "fx:off" give nothing.
TEST(SyncMerge, ClearingLines) {
  OpRecord edit;
  edit.scope = "book";
  edit.action = "edit";
  edit.text = "name\nfx:eur:off\nfx:off\nfx:USD:off";
  // Same action and a well-formed line, but in another scope, so JPY must not show up.
  OpRecord otherScope = edit;
  otherScope.scope = "account";
  otherScope.text = "fx:JPY:off";
  EXPECT_EQ(syncClearedFxCodes({edit, otherScope}), (std::set<std::string>{"EUR", "USD"}));
}

// Members use the action "remove" and other records use "delete", and neither word works for the
// other kind: a removed account "a-3" is not a deleted id. Records with an empty or absent subject
// are passed over, so no empty id gets into the sets.
TEST(SyncMerge, Tombstones) {
  auto op = [](std::string action, std::string scope, std::optional<std::string> subject) {
    OpRecord r;
    r.action = std::move(action);
    r.scope = std::move(scope);
    r.subjectId = std::move(subject);
    return r;
  };
  const std::vector<OpRecord> records{op("delete", "account", "a-1"), op("delete", "account", ""),
                                      op("delete", "merchant", "mc-1"), op("edit", "account", "a-2"),
                                      op("remove", "member", "m-1"), op("remove", "account", "a-3"),
                                      op("delete", "account", std::nullopt)};
  EXPECT_EQ(syncDeletedIds(records, "account"), std::set<std::string>{"a-1"});
  EXPECT_EQ(syncRemovedMembers(records), std::set<std::string>{"m-1"});
}

// While neither side has a stamp the switches are merged one by one. As soon as a stamp is above
// 0, the whole set is taken from one side.
TEST(SyncMerge, FeatureSwitches) {
  BookFeatures local, pulled;
  local.expense = true;
  local.advance = false;
  pulled.expense = false;
  pulled.advance = true;
  // Both orders are tried because an unstamped merge must not depend on which side is local.
  for (const auto& [a, b] : {std::pair{local, pulled}, std::pair{pulled, local}}) {
    const BookFeatures merged = mergeSyncedFeatures(a, b);
    EXPECT_FALSE(merged.expense) << "an everyday kind stays on only when both have it";
    EXPECT_TRUE(merged.advance) << "a document kind comes on when either has it";
    EXPECT_EQ(merged.changedAt, 0);
  }
  // Now 4 stands against 0, so the pulled set wins whole and expense is off and advance on as it
  // has them.
  pulled.changedAt = 4;
  EXPECT_EQ(mergeSyncedFeatures(local, pulled), pulled);
  local.changedAt = 4;
  EXPECT_EQ(mergeSyncedFeatures(local, pulled), local) << "equal stamps above 0: local";
  local.changedAt = 5;
  EXPECT_EQ(mergeSyncedFeatures(local, pulled), local);
}

// Equal content is kept first of all, even with pulled 9 against local 7. Then the later stamp
// decides: a newer pull is applied over a pending change, and a newer local copy is kept and
// pushed. Equal stamps above 0 keep the local copy. Only two zeros leave it to pending, which
// keeps the local copy when set.
TEST(SyncMerge, PulledTransaction) {
  const struct {
    // The pulled stamp comes first here, the other way round from the tie-break table above.
    std::int64_t pulled, local;
    bool pending, same;
    SyncTxPull result;
  } cases[] = {
      {0, 0, true, false, SyncTxPull::keep},     {0, 0, false, false, SyncTxPull::apply},
      {7, 9, false, false, SyncTxPull::keepAndPush}, {9, 7, true, false, SyncTxPull::apply},
      {5, 5, false, false, SyncTxPull::keep},    {9, 7, false, true, SyncTxPull::keep},
      {7, 9, true, true, SyncTxPull::keep},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(syncTxPull(c.pulled, c.local, c.pending, c.same), c.result)
        << "pulled " << c.pulled << " local " << c.local << " pending " << c.pending << " same " << c.same;
  }
}

}  // namespace
}  // namespace voma
