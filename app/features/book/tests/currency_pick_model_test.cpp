// The currency picker's rows and what may be picked from them.
#include <gtest/gtest.h>

#include <QStringList>

#include "features/book/currency_pick_model.h"

namespace voma::tests {
namespace {

// The rows as "# title" for headers, "-" for gaps and the code for tiles.
QStringList shape(const CurrencyPickModel& model) {
  // Turns the rows into plain strings, so that order, headers and gaps can be compared in one go.
  QStringList out;
  for (const QVariant& each : model.rows()) {
    const QVariantMap row = each.toMap();
    const QString kind = row.value("kind").toString();
    out << (kind == "header" ? "# " + row.value("title").toString() : kind == "gap" ? "-" : row.value("code").toString());
  }
  return out;
}

QVariantMap tileOf(const CurrencyPickModel& model, const QString& code) {
  for (const QVariant& each : model.rows())
    if (each.toMap().value("code") == code) return each.toMap();
  // For a code that is not listed the map is empty, and its values read as false or as an empty
  // string.
  return {};
}

class CurrencyPickModelTest : public ::testing::Test {
 protected:
  // Turned off before any row is read, as these tests load no state and open no book.
  void SetUp() override { model.setProperty("bookRates", false); }
  CurrencyPickModel model;
};

TEST_F(CurrencyPickModelTest, AnEmptySearchListsPopularThenTheRestThenCrypto) {
  model.setProperty("showCrypto", true);
  const QStringList rows = shape(model);
  ASSERT_GE(rows.size(), 10);
  // One header and the seven popular currencies, in this fixed order and not by code.
  EXPECT_EQ(rows.mid(0, 8), (QStringList{"# Popular", "CNY", "USD", "RUB", "EUR", "GBP", "JPY", "HKD"}));
  EXPECT_EQ(rows.mid(8, 2), (QStringList{"-", "# All currencies"}));
  EXPECT_EQ(rows.count("USD"), 1) << "a popular currency is never listed twice";
  const qsizetype crypto = rows.indexOf("# Cryptocurrencies");
  ASSERT_GT(crypto, 0);
  // Rows 0 to 9 are the popular block, the gap and the second header. The other currencies start
  // at row 10 and a gap follows them, so the crypto header stands at 11 plus their number: 158 for
  // 147 of them.
  EXPECT_EQ(crypto - 11, 147) << "the other world currencies, then a gap";
  EXPECT_EQ(rows.size() - crypto - 1, 10);
  // The flags mark the two ends of a block, here the popular one from CNY to HKD.
  EXPECT_TRUE(tileOf(model, "CNY").value("first").toBool());
  EXPECT_TRUE(tileOf(model, "HKD").value("last").toBool());
}

TEST_F(CurrencyPickModelTest, SearchingUsdFindsCryptoOnlyWhenItIsListed) {
  // Outer spaces and case do not matter in a search, and its results have no popular block.
  model.setSearch(" usd ");
  const QStringList without = shape(model);
  EXPECT_EQ(without.value(0), "# All currencies");
  EXPECT_EQ(without.value(1), "USD");
  EXPECT_FALSE(without.contains("USDT"));
  model.setProperty("showCrypto", true);
  const QStringList with = shape(model);
  EXPECT_EQ(with.value(1), "USD");
  EXPECT_EQ(with.mid(with.size() - 2), (QStringList{"USDT", "USDC"}));
  EXPECT_EQ(with.count("# All currencies"), 1);
  model.setSearch("no such money");
  // A search without a match leaves no header or gap behind either.
  EXPECT_TRUE(model.rows().isEmpty());
}

TEST_F(CurrencyPickModelTest, CryptoRowsAreMutedAndNotPickableWhenCryptoCannotBePicked) {
  model.setProperty("showCrypto", true);
  model.setProperty("cryptoPickable", false);
  // The flag on the row and the answer of pickable() have to agree, since one mutes the tile and
  // the other decides the pick.
  EXPECT_FALSE(tileOf(model, "BTC").value("pickable").toBool());
  EXPECT_FALSE(model.pickable("BTC"));
  EXPECT_TRUE(model.pickable("USD"));
  model.setProperty("allowed", QStringList{"EUR"});
  model.setProperty("hasAllowed", true);
  // USD was pickable a moment ago; once an allowed list is in force, only what it names can be
  // picked.
  EXPECT_FALSE(model.pickable("USD"));
  EXPECT_TRUE(tileOf(model, "EUR").value("pickable").toBool());
}

TEST_F(CurrencyPickModelTest, RatesShowAgainstTheBaseButNotForItself) {
  model.setProperty("baseCurrency", "CNY");
  model.setProperty("selected", "CNY");
  EXPECT_EQ(tileOf(model, "CNY").value("rate").toString(), "");
  EXPECT_TRUE(tileOf(model, "CNY").value("selected").toBool());
  EXPECT_TRUE(tileOf(model, "USD").value("rate").toString().startsWith(QStringLiteral("≈ ")));
  // The base has no rate against itself, so there is nothing to edit and the dialog's data is
  // empty.
  EXPECT_TRUE(model.rateDialog("CNY").isEmpty());
  EXPECT_EQ(model.ratePreview("1,5"), "1.500000");
  // Two separators make it no number, so there is no preview at all, not one cut to 1.2.
  EXPECT_EQ(model.ratePreview("1,2,3"), "");
  EXPECT_EQ(model.ratePreview("0,138"), "0.138000");
  EXPECT_EQ(model.rateLine("USD", "0,138"), "1 USD = 0.138000 CNY") << "which way the rate goes";
  // Zero can be read but is no rate, so the line shows an ellipsis and the reason comes from
  // rateFault.
  EXPECT_EQ(model.rateLine("USD", "0"), QString::fromUtf8("1 USD = … CNY"));
  EXPECT_EQ(model.rateFault("0"), "The rate must be above 0");
  EXPECT_EQ(model.rateFault(""), "") << "nothing typed is not yet a mistake";
}

}  // namespace
}  // namespace voma::tests
