/*
 * Seals and opens byte texts under symmetric keys and to X25519 public keys, first by direct calls
 * and then through coroutine tasks that runTask drives to their end. The layouts are checked with
 * OpenSSL and libsodium directly, so a mistake shared by sealing and opening would still show.
 * Strict opening fails a whole batch for one bad box, while loose opening gives an empty entry at
 * that box's place. Batches pair keys and items by index, so many cases put a bad entry beside
 * good ones to see that the places hold. The last tests cover writing a state out without losing
 * it and giving the event loop a turn during long work.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <QTimer>

#include "domain/common/json.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/opened_records.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_transport.h"
#include "domain/tests/run_task.h"

namespace voma {
namespace {

using test::runTask;

Bytes filled(std::size_t size, unsigned char first) {
  Bytes bytes(size);
  // The values count up from first and wrap at 256; filled(100, 50) holds 50 to 149.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(first + i);
  return bytes;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
  // The end is exclusive and neither bound is checked, so callers must keep from <= to <=
  // bytes.size().
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// AES-256-GCM opened straight through OpenSSL, apart from the code under test.
std::optional<Bytes> gcmOpen(const Bytes& key, const Bytes& nonce, Bytes tag, const Bytes& cipher) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // The extra byte keeps the buffer from being empty, so plain.data() can be used even when there
  // is no ciphertext.
  Bytes plain(cipher.size() + 1);
  int len = 0;
  // The tag has to be set before the final step, because that is where GCM compares it; until then
  // the bytes in plain are unverified. The nonce length is never set, so OpenSSL's default of 12
  // bytes applies.
  bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) == 1 &&
            EVP_DecryptUpdate(ctx, plain.data(), &len, cipher.data(), static_cast<int>(cipher.size())) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx, plain.data() + len, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  // The final call overwrites len, so the length comes from the ciphertext, which in GCM is as
  // long as the plain text.
  plain.resize(cipher.size());
  return plain;
}

struct X25519Pair {
  Bytes secret = Bytes(32);
  Bytes pub = Bytes(32);
  X25519Pair() {
    // The secret must be filled before the public half is computed from it. Each object draws a
    // new pair, so two of them serve as unrelated recipients.
    randombytes_buf(secret.data(), secret.size());
    crypto_scalarmult_base(pub.data(), secret.data());
  }
};

TEST(SyncBox, LayoutIsNonceTagCiphertext) {
  const Bytes key = filled(32, 1);
  const Bytes plain = filled(100, 50);
  const Bytes box = sealSyncBoxes({key}, {plain}).front();
  // 12 bytes of nonce, 16 of tag and 100 of ciphertext make 128; the slices below cut at 12 and
  // 28.
  ASSERT_EQ(box.size(), 128u);
  EXPECT_EQ(gcmOpen(key, slice(box, 0, 12), slice(box, 12, 28), slice(box, 28, box.size())), plain);
}

TEST(SyncBox, SameTextTwiceGivesTwoBoxes) {
  const Bytes key = filled(32, 1);
  const std::vector<Bytes> boxes = sealSyncBoxes({key, key}, {filled(10, 0), filled(10, 0)});
  // Equal boxes would mean the nonce was repeated under one key, which breaks GCM's protection.
  EXPECT_NE(boxes[0], boxes[1]);
}

TEST(SyncBox, ShortestBoxesStrictAndLoose) {
  const Bytes key = filled(32, 9);
  const Bytes empty = sealSyncBoxes({key}, {Bytes{}}).front();
  // An empty text still costs the 12-byte nonce and the 16-byte tag, so 28 is the least a box can
  // have and 27 is one too few.
  ASSERT_EQ(empty.size(), 28u);
  EXPECT_EQ(openSyncBoxes({key}, {empty}).front(), Bytes{});

  const Bytes short27 = slice(empty, 0, 27);
  try {
    openSyncBoxes({key, key}, {empty, short27});
    FAIL() << "a 27-byte box opened";
  } catch (const CloudSyncException& e) {
    EXPECT_EQ(e.code, "decrypt");
  }
  const auto loose = openSyncBoxesLoose({key, key}, {empty, short27});
  // An opened empty text is a present but empty value, distinct from the missing value that a
  // failed entry gives.
  EXPECT_EQ(loose[0], Bytes{});
  EXPECT_FALSE(loose[1]);
}

TEST(SyncBox, AnyFlippedByteFailsTheStrictBatchAndOnlyItsLooseEntry) {
  const Bytes key = filled(32, 3);
  const Bytes good = sealSyncBoxes({key}, {filled(5, 1)}).front();
  // These are the first and last bytes of each part: 0 and 11 of the nonce, 12 and 27 of the tag,
  // 28 and 32 of the ciphertext, since the box is 28 + 5 = 33 bytes long.
  for (const std::size_t at : {std::size_t{0}, std::size_t{11}, std::size_t{12}, std::size_t{27}, std::size_t{28},
                               good.size() - 1}) {
    Bytes bad = good;
    bad[at] ^= 0x01;
    EXPECT_THROW(openSyncBoxes({key, key}, {good, bad}), std::runtime_error) << at;
    const auto loose = openSyncBoxesLoose({key, key, key}, {good, bad, good});
    EXPECT_EQ(loose[0], filled(5, 1)) << at;
    EXPECT_FALSE(loose[1]) << at;
    EXPECT_EQ(loose[2], filled(5, 1)) << at;
  }
}

TEST(SyncBox, LooseEntryWithoutAKeyOrWithAWrongKeyIsNothing) {
  const Bytes key = filled(32, 3);
  const Bytes box = sealSyncBoxes({key}, {filled(5, 1)}).front();
  // One key for two boxes: the first entry has a wrong key and the second has none. The loose call
  // accepts lists of unequal length, whereas sealing below throws for a key without an item.
  const auto loose = openSyncBoxesLoose({filled(32, 4)}, {box, box});
  EXPECT_FALSE(loose[0]);
  EXPECT_FALSE(loose[1]);
}

TEST(SyncBox, KeyOfTheWrongSizeFailsTheSealing) {
  EXPECT_THROW(sealSyncBoxes({filled(31, 0)}, {filled(3, 0)}), std::invalid_argument);
  EXPECT_THROW(sealSyncBoxes({filled(32, 0)}, {}), std::invalid_argument);
}

TEST(SyncWrap, LayoutIsEphemeralKeyNonceTagCiphertextUnderTheRawSharedSecret) {
  const X25519Pair recipient;
  const Bytes bucketKey = filled(32, 77);
  const Bytes wrap = sealSyncWrap(recipient.pub, bucketKey);
  // 32 bytes of ephemeral public key, 12 of nonce, 16 of tag and the 32 of the sealed key make 92.
  ASSERT_EQ(wrap.size(), 92u);
  Bytes shared(32);
  // The scalar product is used as the AES key as it is, with no hashing in between, so adding a
  // derivation step would make existing wraps unreadable.
  ASSERT_EQ(crypto_scalarmult(shared.data(), recipient.secret.data(), wrap.data()), 0);
  EXPECT_EQ(gcmOpen(shared, slice(wrap, 32, 44), slice(wrap, 44, 60), slice(wrap, 60, wrap.size())), bucketKey);
  EXPECT_EQ(openSyncWrap(recipient.secret, wrap), bucketKey);
  EXPECT_NE(sealSyncWrap(recipient.pub, bucketKey), wrap);
}

TEST(SyncWrap, ShortOrForeignWrapsOpenToNothing) {
  const X25519Pair recipient;
  const X25519Pair other;
  const Bytes wrap = sealSyncWrap(recipient.pub, filled(32, 1));
  EXPECT_FALSE(openSyncWrap(other.secret, wrap));
  // A wrap needs at least 32 + 12 + 16 = 60 bytes. Here 59 is refused, while the next line opens
  // one of exactly 60 to an empty text.
  EXPECT_FALSE(openSyncWrap(recipient.secret, slice(wrap, 0, 59)));
  EXPECT_EQ(openSyncWrap(recipient.secret, slice(sealSyncWrap(recipient.pub, {}), 0, 60)), Bytes{});
  Bytes flipped = wrap;
  // Byte 70 lies in the ciphertext, which starts at 60.
  flipped[70] ^= 0x80;
  EXPECT_FALSE(openSyncWrap(recipient.secret, flipped));
}

TEST(SyncWrap, LowOrderKeysAreRefused) {
  // The all-zero point and the point of order 8 give an all-zero shared secret.
  Bytes zero(32, 0);
  Bytes orderEight = {0xe0, 0xeb, 0x7a, 0x7c, 0x3b, 0x41, 0xb8, 0xae, 0x16, 0x56, 0xe3, 0xfa, 0xf1, 0x9f, 0xc4, 0x6a,
                      0xda, 0x09, 0x8d, 0xeb, 0x9c, 0x32, 0xb1, 0xfd, 0x86, 0x62, 0x05, 0x16, 0x5f, 0x49, 0xb8, 0x00};
  // Each point is tried in both roles: as the recipient's key, where sealing throws, and as the
  // ephemeral key at the front of a wrap, where opening gives nothing.
  for (const Bytes& key : {zero, orderEight}) {
    EXPECT_THROW(sealSyncWrap(key, filled(32, 1)), std::invalid_argument);
    Bytes wrap(92, 0);
    std::copy(key.begin(), key.end(), wrap.begin());
    EXPECT_FALSE(openSyncWrap(X25519Pair().secret, wrap));
  }
}

TEST(SyncBoxWorker, BatchesComeBackInOrderAndEmptyOnesAtOnce) {
  const Bytes key = filled(32, 5);
  std::vector<Bytes> keys;
  std::vector<Bytes> items;
  // Lengths run from 0 to 19 and every item differs, so any swap between places would show. The
  // first item also sends an empty text through the worker.
  for (unsigned char i = 0; i < 20; ++i) {
    keys.push_back(key);
    items.push_back(filled(i, i));
  }
  const std::vector<Bytes> boxes = runTask(sealSecretBoxes(keys, items));
  EXPECT_EQ(runTask(openSecretBoxes(keys, boxes)), items);
  EXPECT_TRUE(runTask(sealSecretBoxes({}, {})).empty());
  EXPECT_TRUE(runTask(openSecretBoxesLoose({}, {})).empty());

  std::vector<Bytes> damaged = boxes;
  // 20 bytes is below the 28-byte minimum, so box 3 cannot open whatever its key.
  damaged[3].resize(20);
  try {
    runTask(openSecretBoxes(keys, damaged));
    FAIL() << "a damaged batch opened";
  } catch (const CloudSyncException& e) {
    EXPECT_EQ(e.code, "decrypt");
  }
  const auto loose = runTask(openSecretBoxesLoose(keys, damaged));
  EXPECT_FALSE(loose[3]);
  EXPECT_EQ(loose[4], items[4]);
}

// A page larger than one worker's part: every answer stays at its box's place,
// whichever part it fell in.
TEST(OpenedRecords, APageOpenedInPartsAnswersEachBoxInItsPlace) {
  const Bytes key = filled(32, 9);
  const Bytes otherKey = filled(32, 10);
  const std::string keyText = bytesToBase64(key);
  constexpr std::size_t kBoxes = 700;
  std::vector<std::string> keyTexts;
  std::vector<std::string> boxTexts;
  for (std::size_t i = 0; i < kBoxes; ++i) {
    // Four places are spoilt in different ways: 260 has a box text that is not base64, 300 seals
    // text that is not JSON, 520 is sealed under another key, and 600 gets a key text that is not
    // base64.
    const std::string text = i == 300 ? std::string("not json") : Json{{"n", i}}.dump();
    const Bytes sealedWith = i == 520 ? otherKey : key;
    const Bytes box = sealSyncBoxes({sealedWith}, {Bytes(text.begin(), text.end())}).front();
    keyTexts.push_back(keyText);
    boxTexts.push_back(i == 260 ? std::string("*not base64*") : bytesToBase64(box));
  }
  keyTexts[600] = "*no key*";
  const std::vector<OpenedBox> opened = runTask(openSyncRecords(keyTexts, boxTexts));
  ASSERT_EQ(opened.size(), kBoxes);
  for (std::size_t i = 0; i < kBoxes; ++i) {
    SCOPED_TRACE(i);
    // The failures show at different depths: readable is false when a text cannot be decoded,
    // opened is empty when decryption fails, and the record is discarded when the decrypted text
    // does not parse.
    if (i == 260 || i == 600) {
      EXPECT_FALSE(opened[i].readable);
      continue;
    }
    EXPECT_TRUE(opened[i].readable);
    if (i == 520) {
      EXPECT_FALSE(opened[i].opened);
      continue;
    }
    ASSERT_TRUE(opened[i].opened);
    if (i == 300) {
      EXPECT_TRUE(opened[i].opened->record.is_discarded());
      continue;
    }
    // The fallback of -1 matches no index, so a record without "n" fails here.
    EXPECT_EQ(opened[i].opened->record.value("n", -1), static_cast<int>(i));
    EXPECT_EQ(opened[i].opened->digest, syncPlainDigest(opened[i].opened->text));
  }
}

TEST(SyncBoxWorker, WrapsOnAWorkerOpenHere) {
  const X25519Pair recipient;
  const Bytes wrap = runTask(sealTo(recipient.pub, filled(32, 2)));
  EXPECT_EQ(openSyncWrap(recipient.secret, wrap), filled(32, 2));
  // An exception thrown while sealing on the worker has to reach the caller through the task with
  // its type kept.
  EXPECT_THROW(runTask(sealTo(Bytes(32, 0), filled(32, 2))), std::invalid_argument);
}

// The value lent to the worker comes back whole, also when it cannot be written
// (a text that is not UTF-8), so that a round's state is never left empty.
TEST(SyncBoxWorker, AValueWrittenOutInPlaceComesBackWhole) {
  Json state = {{"synced", {{"tx:a", "d1"}, {"tx:b", "d2"}}}, {"applied", 7}};
  const Json before = state;
  EXPECT_EQ(runTask(dumpJsonKeeping(state)), before.dump());
  EXPECT_EQ(state, before);

  // The bytes 0xff and 0xfe never occur in UTF-8, so dump throws after the value has been lent
  // out. The copy taken next shows that it is handed back on that path too.
  state["note"] = std::string("\xff\xfe");
  const Json broken = state;
  EXPECT_THROW(runTask(dumpJsonKeeping(state)), Json::type_error);
  EXPECT_EQ(state, broken);
}

// A stopwatch that shows what the test sets and counts its restarts.
struct FixedStopwatch {
  qint64 shown = 0;
  int restarts = 0;
  qint64 elapsed() const { return shown; }
  void restart() {
    shown = 0;
    ++restarts;
  }
};

TEST(YieldSyncFrame, YieldsOnlyAfterSevenMillisecondsAndRestartsTheStopwatch) {
  test::ensureQtApp();
  // The limit is strict: 7 ms goes on without a break, 8 ms yields.
  for (const auto& [shown, yields] : {std::pair{qint64{7}, false}, std::pair{qint64{8}, true}}) {
    FixedStopwatch stopwatch{shown, 0};
    // Shared: the timer may fire after this round when nothing yielded.
    const auto eventLoopRan = std::make_shared<bool>(false);
    auto step = [&]() -> QCoro::Task<bool> {
      // A zero timer fires only when the event loop runs, so the flag tells whether the await
      // really went back to the loop.
      QTimer::singleShot(0, [eventLoopRan] { *eventLoopRan = true; });
      co_await yieldSyncFrame(stopwatch);
      // The flag is read inside the coroutine, straight after the await, because the loop may run
      // again before runTask returns and would then set it in either case.
      const bool ranInside = *eventLoopRan;
      co_return ranInside;
    };
    EXPECT_EQ(runTask(step()), yields) << shown;
    EXPECT_EQ(stopwatch.restarts, yields ? 1 : 0) << shown;
    EXPECT_EQ(stopwatch.elapsed(), yields ? 0 : shown) << shown;
  }
}

}  // namespace
}  // namespace voma
