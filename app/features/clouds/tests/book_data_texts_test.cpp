// The ledger data page's rules: the owner-device limit at its boundaries, where a
// delete's or a leave's answer leads, and the affected-records rows, whose
// amounts follow the currency's own decimals.
#include <gtest/gtest.h>

#include "domain/common/clock.h"
#include "features/clouds/book_data_texts.h"
#include "l10n/app_localizations.h"

namespace voma::tests {
namespace {

TEST(BookDataTexts, TheDeviceLimitIsFiveOfTheMembersOrFourOwnerDevices) {
  struct Case {
    std::size_t memberDevices;
    std::size_t ownerDevices;
    bool reached;
  };
  // The rows sit on both sides of each boundary. With one member device the answer flips between 3
  // and 4 owner devices; with no owner devices it flips between 4 and 5 member devices. The last
  // row has both limits reached.
  const Case cases[] = {{1, 3, false}, {1, 4, true}, {4, 0, false}, {5, 0, true}, {5, 4, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(ownerDeviceLimitReached(c.memberDevices, c.ownerDevices), c.reached)
        << c.memberDevices << " member devices, " << c.ownerDevices << " owner devices";
  }
}

TEST(BookDataTexts, AnOwnerDeviceIsNamedByItsKindWhenItsNameIsBlank) {
  const AppLocalizations& en = lookupAppLocalizations(QStringLiteral("en"));
  OwnerDevice device;
  device.deviceCode = "VOMA-AAAA-BBBB";
  // A name of nothing but blanks counts as no name, so the title falls back to the kind of device.
  device.name = "   ";
  device.kind = OwnerDeviceKind::desktop;
  EXPECT_EQ(ownerDeviceTitle(en, device), "Desktop");
  device.kind = OwnerDeviceKind::phone;
  EXPECT_EQ(ownerDeviceTitle(en, device), "Phone");
  EXPECT_EQ(ownerDeviceSubtitle(en, device), "VOMA-AAAA-BBBB · Same access");
  // A value of 1 is already enough to turn the subtitle from "Same access" to "Waiting to join".
  device.inviteExpiresAt = 1;
  EXPECT_EQ(ownerDeviceSubtitle(en, device), "VOMA-AAAA-BBBB · Waiting to join");
}

TEST(BookDataTexts, ADeleteOrLeaveAnswerLeadsHomeToAMessageOrToTheOfflineChoice) {
  struct Case {
    std::optional<std::string> word;
    CloudStep step;
  };
  // No word at all and an empty word are different answers: std::nullopt means done, while ""
  // still leads to a message. Of the words listed, only "connect" and "forbidden" lead to the
  // offline choice.
  const Case cases[] = {{std::nullopt, CloudStep::done},       {"", CloudStep::message},
                        {"left", CloudStep::message},          {"missing", CloudStep::message},
                        {"locked", CloudStep::message},        {"rekey", CloudStep::message},
                        {"connect", CloudStep::offline},       {"forbidden", CloudStep::offline}};
  for (const Case& c : cases) EXPECT_EQ(cloudStepOf(c.word), c.step) << c.word.value_or("(none)");
}

TEST(BookDataTexts, AmountsTakeTheirCurrencysDecimals) {
  struct Case {
    std::int64_t minor;
    const char* currency;
    const char* text;
  };
  // BTC and ETH take eight decimals and the others here two, JPY included. So 123456789 becomes
  // 1.23456789 in BTC, 5 is padded to 0.05 in USD, the sign stays in front, and "btc" in lower
  // case counts as BTC.
  const Case cases[] = {
      {1234, "CNY", "12.34"},      {1234, "JPY", "12.34"},       {5, "USD", "0.05"},
      {-1234, "EUR", "-12.34"},    {123456789, "BTC", "1.23456789"}, {1, "ETH", "0.00000001"},
      {-150000000, "btc", "-1.50000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(minorAmountText(c.minor, c.currency), c.text) << c.minor << " " << c.currency;
}

TEST(BookDataTexts, AffectedRowsNameEachRecordsMissingFilesOnce) {
  const AppLocalizations& en = lookupAppLocalizations(QStringLiteral("en"));
  const TxFile lost{"f-1", "receipt.jpg", 10, "image/jpeg"};
  const TxFile kept{"f-2", "kept.pdf", 10, "application/pdf"};
  BookAttachmentGaps gaps;
  gaps.checked = true;
  gaps.missing = {{"f-1", lost}};
  Tx tx;
  tx.id = "t-1";
  tx.currency = "BTC";
  tx.amountCents = 1234;
  tx.note = "Lunch";
  tx.happenedAt = Clock::fromLocal(LocalTime{2026, 3, 5, 12, 0, 0, 0, 0});
  // The missing file is listed twice with a present one in between. Only "receipt.jpg" may show
  // up, and only once, because gaps.missing holds f-1 alone.
  tx.files = {lost, kept, lost};
  gaps.transactions = {tx};
  BookDoc doc;
  doc.id = "d-1";
  doc.amountCents = 500;
  doc.happenedAt = tx.happenedAt;
  doc.files = {lost};
  gaps.documents = {doc};
  // The callback supplies the currency of a document, which has none set here. It yields 5.00 from
  // 500, and the document's title shows the amount without a currency code, unlike the
  // transaction's.
  const QVariantList rows = affectedRecordRows(en, gaps, [](const BookDoc&) { return std::string("CNY"); });
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toMap().value("title").toString(), "Transaction · 2026-03-05 · BTC 0.00001234");
  EXPECT_EQ(rows[0].toMap().value("subtitle").toString(), "Lunch\nreceipt.jpg");
  EXPECT_EQ(rows[1].toMap().value("title").toString(), "Document · 2026-03-05 · 5.00");
  EXPECT_EQ(rows[1].toMap().value("subtitle").toString(), "receipt.jpg");
}

TEST(BookDataTexts, MissingCountsAndCodeWordsSayWhatHappened) {
  const AppLocalizations& en = lookupAppLocalizations(QStringLiteral("en"));
  EXPECT_EQ(missingBeforeUploadText(en, 3),
            "3 attachments are not saved on this device. Continuing will remove their links from transactions and "
            "documents, keep the records, and then upload the complete local copy.");
  EXPECT_EQ(moveErrorText(en, "locked"),
            "The app lock is still on, so the sync key cannot be opened. Unlock and try again.");
  // A word without a sentence of its own is put after the general prefix as it is, so an empty
  // word leaves the prefix with its trailing space.
  EXPECT_EQ(moveErrorText(en, ""), "Sync failed: ");
  EXPECT_EQ(moveErrorText(en, "busy"), "Sync failed: busy");
  EXPECT_EQ(couldNotDeleteText(lookupAppLocalizations(QStringLiteral("ru")), "forbidden"),
            QString::fromUtf8("Не удалось удалить: forbidden"));
}

}  // namespace
}  // namespace voma::tests
