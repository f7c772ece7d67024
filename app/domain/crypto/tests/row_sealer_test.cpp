// Rows the sealer makes must open as rows BookCrypto::seal makes, each under a
// nonce of its own, and only for their own book and kind.
#include <gtest/gtest.h>

#include <set>

#include "domain/common/json.h"
#include "domain/crypto/book_crypto.h"
#include "domain/crypto/row_sealer.h"

namespace voma {
namespace {

const Bytes kKey(32, 7);

Json envelopeOf(const RowSealer::SealedRow& row, const char* bookId, const char* kind) {
  return Json{{"v", 1}, {"bookId", bookId}, {"kind", kind}, {"rev", 3},
              {"nonce", row.nonce}, {"mac", row.mac}, {"cipher", row.cipher}};
}

// More rows than one draw of nonces holds, payloads of every shape a row takes.
TEST(RowSealer, RowsOpenAsSealedRowsDoEachUnderItsOwnNonce) {
  RowSealer sealer(kKey, "book-a", "tx");
  std::set<std::string> nonces;
  for (int i = 0; i < 600; ++i) {
    const Json payload = i % 3 == 0   ? Json::object()
                         : i % 3 == 1 ? Json{{"id", "t-" + std::to_string(i)}, {"note", "обед 午饭"}}
                                      : Json{{"id", "t"}, {"n", 1.5}, {"files", Json::array()}};
    const RowSealer::SealedRow row = sealer.seal(payload);
    nonces.insert(row.nonce);
    const std::optional<Json> opened = BookCrypto::open(kKey, envelopeOf(row, "book-a", "tx"));
    ASSERT_TRUE(opened) << i;
    EXPECT_EQ(opened->dump(), payload.dump()) << i;
  }
  EXPECT_EQ(nonces.size(), 600u);
}

TEST(RowSealer, ARowOpensOnlyForItsOwnBookKindAndKey) {
  RowSealer sealer(kKey, "book-a", "tx");
  const RowSealer::SealedRow row = sealer.seal(Json{{"id", "t-1"}});
  EXPECT_FALSE(BookCrypto::open(kKey, envelopeOf(row, "book-b", "tx")));
  EXPECT_FALSE(BookCrypto::open(kKey, envelopeOf(row, "book-a", "doc")));
  EXPECT_FALSE(BookCrypto::open(Bytes(32, 8), envelopeOf(row, "book-a", "tx")));
}

TEST(RowSealer, AKeyOfAnotherSizeIsRefused) { EXPECT_THROW(RowSealer(Bytes(16, 7), "book-a", "tx"), std::invalid_argument); }

}  // namespace
}  // namespace voma
