/*
 * Makes new ids in two ways: nextId numbers them from seq_, which liftSeq_ first raises from a
 * scan of the lists, while freshBookId draws random characters until no known book has the id.
 */
#include "state/app_state.h"
#include "state/figures/book_figures.h"

#include <algorithm>

#include "state/identifiers.h"

namespace voma {

// Minting reads only what the lists gained since the last id was made.
void AppState::liftSeq_() {
  idMark_.scanTxs(transactions);
  idMark_.scan("books", books);
  for (const auto& [bookId, members] : rows_.members) idMark_.scan("members:" + bookId, members);
  idMark_.scan("accounts", accounts);
  idMark_.scan("categories", categories);
  idMark_.scan("merchants", merchants);
  idMark_.scan("docs", rows_.docs);
  idMark_.scan("shortcuts", rows_.shortcuts);
  idMark_.scan("groups", rows_.groups);
  idMark_.scan("dash", figures_->dashCards);
  idMark_.scan("clouds", savedClouds);
  idMark_.scan("payees", reimbursePayees);
  idMark_.scan("ownerDevices", rows_.ownerDevices);
  // The counter never falls here: with seq_ at 12 and above() at 9 it stays 12.
  seq_ = std::max(seq_, idMark_.above());
}

std::string AppState::nextId(const std::string& prefix) {
  liftSeq_();
  std::string id;
  do {
    // seq_ moves on with every try, so a number already taken by a transaction id is skipped, not
    // tried again.
    id = localId(prefix, seq_++, device.deviceId);
  } while (idMark_.isTxId(id));
  persistCatalogSoon_();
  return id;
}

std::string AppState::freshBookId() {
  const std::string deviceId = device.deviceId;
  for (;;) {
    const std::string id =
        "book-" + drawBookIdCharacters([] { return BookCrypto::randomBytes(1).front(); }) + "-" + deviceId;
    if (!bookById(id)) return id;
  }
}

}  // namespace voma
