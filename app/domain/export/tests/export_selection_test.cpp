/*
 * Checks which transactions and files a book export takes and how large it expects the result to
 * be. Transactions come from exportTx, whose defaults pass exportFilter for an expense inside the
 * time range; the split test then changes single properties so that a refusal has a clear cause.
 * Results are compared as lists of ids, so order counts as well as membership. The size figures
 * add a fixed base, a cost per transaction, note text and files, then a 1.1 margin rounded up.
 */
#include "domain/export/export_selection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace voma {
namespace {

TimePoint at(std::int64_t seconds) { return Clock::fromMillis(seconds * 1000); }

// Account and member match exportFilter, and the category stays unset. Changing these defaults
// would alter the reason why rows of the split test are taken or refused.
Tx exportTx(std::string id, TxType type, std::int64_t seconds) {
  Tx tx;
  tx.id = std::move(id);
  tx.type = type;
  tx.happenedAt = at(seconds);
  tx.accountId = "acc-in";
  tx.memberId = "m1";
  return tx;
}

BookExportFilter exportFilter() {
  BookExportFilter filter;
  // The range is half-open: "at-from" at 1000 is exported, "at-to" at 2000 is not.
  filter.from = at(1000);
  filter.to = at(2000);
  filter.expenseCategoryIds = {"food"};
  filter.incomeCategoryIds = {"salary"};
  filter.accountIds = {"acc-in"};
  filter.memberIds = {"m1"};
  return filter;
}

std::vector<std::string> idsOf(const std::vector<Tx>& list) {
  std::vector<std::string> ids;
  for (const Tx& tx : list) ids.push_back(tx.id);
  return ids;
}

TEST(ExportSelection, SplitTakesWhatTheFilterAllowsEarliestFirst) {
  std::vector<Tx> txs;
  // The change runs on the local transaction before it is copied into the list, so later calls
  // start again from the defaults.
  const auto add = [&txs](std::string id, TxType type, std::int64_t seconds, auto change) {
    Tx tx = exportTx(std::move(id), type, seconds);
    change(tx);
    txs.push_back(tx);
  };
  const auto same = [](Tx&) {};
  add("late", TxType::expense, 1500, same);
  add("at-from", TxType::expense, 1000, same);
  add("at-to", TxType::expense, 2000, same);
  add("other-member", TxType::expense, 1100, [](Tx& t) { t.memberId = "m2"; });
  // An empty category id counts as uncategorised, like the unset one of "late", and passes
  // although only "food" is listed.
  add("no-category", TxType::expense, 1200, [](Tx& t) { t.categoryId = std::string(); });
  add("listed", TxType::expense, 1300, [](Tx& t) { t.categoryId = "food"; });
  add("unlisted", TxType::expense, 1300, [](Tx& t) { t.categoryId = "fun"; });
  add("expense-outside", TxType::expense, 1300, [](Tx& t) { t.accountId = "acc-out"; });
  // Income is held against its own category list, so "food" does not help it.
  add("income-in-expense-set", TxType::income, 1300, [](Tx& t) { t.categoryId = "food"; });
  add("income", TxType::income, 1400, [](Tx& t) { t.categoryId = "salary"; });
  // A transfer needs just one of its two accounts in the filter, and its category is ignored, as
  // "any-category" shows.
  add("into-taken", TxType::transfer, 1600, [](Tx& t) { t.accountId = "acc-out", t.toAccountId = "acc-in"; });
  add("both-outside", TxType::transfer, 1600, [](Tx& t) { t.accountId = "acc-out", t.toAccountId = "acc-x"; });
  add("any-category", TxType::transfer, 1100, [](Tx& t) { t.categoryId = "fun"; });
  const ExportSplit split = splitExportTxs(txs, exportFilter());
  // "late" was added first but comes last, because the result is sorted by time.
  EXPECT_EQ(idsOf(split.expense), (std::vector<std::string>{"at-from", "no-category", "listed", "late"}));
  EXPECT_EQ(idsOf(split.income), (std::vector<std::string>{"income"}));
  EXPECT_EQ(idsOf(split.transfer), (std::vector<std::string>{"any-category", "into-taken"}));

  // An empty category list does not mean "no restriction": "listed" drops out, while expenses
  // without a category stay.
  BookExportFilter noCategories = exportFilter();
  noCategories.expenseCategoryIds.clear();
  EXPECT_EQ(idsOf(splitExportTxs(txs, noCategories).expense),
            (std::vector<std::string>{"at-from", "no-category", "late"}));
}

TEST(ExportSelection, ImagesAreToldByTypeOrExtension) {
  // Either sign is enough, and case does not matter in either. A name without a dot is taken whole
  // as its extension, so "webp" is an image; in "pic.png.txt" only the last extension counts, and
  // the type decides.
  const struct {
    std::string name, mime;
    bool image;
  } rows[] = {{"photo.HEIC", "application/octet-stream", true}, {"scan", "image/png", true},
              {"doc.pdf", "application/pdf", false},           {"x.TIFF", "", true},
              {"webp", "text/plain", true},                     {"pic.png.txt", "IMAGE/JPEG", true},
              {"notes.txt", "text/plain", false}};
  for (const auto& row : rows) EXPECT_EQ(isExportImage({.id = "", .name = row.name, .size = 1, .mime = row.mime}), row.image) << row.name;

  Tx tx = exportTx("t", TxType::expense, 0);
  tx.files = {{.id = "1", .name = "a.png", .size = 1, .mime = "image/png"},
              {.id = "2", .name = "b.pdf", .size = 1, .mime = "application/pdf"},
              {.id = "3", .name = "c.jpg", .size = 1, .mime = ""}};
  const auto names = [](const std::vector<TxFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.id);
    return out;
  };
  // The first flag takes the files that are not images, the second the images. Files keep their
  // order in the transaction.
  EXPECT_EQ(names(exportSelectedFiles(tx, true, false)), (std::vector<std::string>{"2"}));
  EXPECT_EQ(names(exportSelectedFiles(tx, false, true)), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(names(exportSelectedFiles(tx, true, true)), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_TRUE(exportSelectedFiles(tx, false, false).empty());
}

TEST(ExportSelection, SizeEstimate) {
  // The base alone: 65536 × 1.1 = 72089.6, rounded up.
  EXPECT_EQ(estimateBookExportBytes({}, true, true), 72090);
  Tx noted = exportTx("t", TxType::expense, 0);
  noted.note = "ten chars!";
  // Ten characters at 6 bytes each: (65536 + 1024 + 60) × 1.1 = 73282.
  EXPECT_EQ(estimateBookExportBytes({noted}, true, true), 73282);
  Tx wide = noted;
  wide.note = "数据😀";  // 4 UTF-16 code units
  EXPECT_EQ(estimateBookExportBytes({wide}, true, true), 73243);  // (65536 + 1024 + 24) × 1.1

  const auto withFile = [](TxFile file) {
    Tx tx = exportTx("f", TxType::expense, 0);
    tx.files = {std::move(file)};
    return estimateBookExportBytes({tx}, true, true);
  };
  const std::int64_t base = 65536 + 1024;
  // A file adds its size plus 20480. WebP counts four times its size, and so does "scan", whose
  // name has no extension even though its type says PNG. Size 0 is treated as unknown and replaced
  // by 8388608.
  const struct {
    TxFile file;
    std::int64_t added;
  } rows[] = {
      {{.id = "", .name = "a.webp", .size = 1000, .mime = "image/webp"}, 4000 + 20480},
      {{.id = "", .name = "a.png", .size = 1000, .mime = "image/png"}, 1000 + 20480},
      {{.id = "", .name = "scan", .size = 1000, .mime = "image/png"}, 4000 + 20480},
      {{.id = "", .name = "a.pdf", .size = 0, .mime = "application/pdf"}, 8388608 + 20480},
      {{.id = "", .name = "a.pdf", .size = 1000, .mime = "application/pdf"}, 1000 + 20480},
  };
  for (const auto& row : rows) {
    // The product is taken in double because rounding noise can matter: 88040 × 1.1 lands just
    // above 96844, and ceil makes it 96845.
    const auto expected = static_cast<std::int64_t>(std::ceil(static_cast<double>(base + row.added) * 1.1));
    EXPECT_EQ(withFile(row.file), expected) << row.file.name;
  }
  Tx images = exportTx("i", TxType::expense, 0);
  images.files = {{.id = "", .name = "a.png", .size = 1000, .mime = "image/png"}};
  EXPECT_EQ(estimateBookExportBytes({images}, true, false), 73216);  // (65536 + 1024) × 1.1: the image is not taken
}

}  // namespace
}  // namespace voma
