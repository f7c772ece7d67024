// A pulled account from its own bucket: taken when this device has none of that
// id, when the pulled stamp is newer, or when neither copy carries a stamp; a
// local change of it waiting for push keeps it as it is.
#include <algorithm>

#include "domain/common/json.h"
#include "domain/records/account.h"
#include "state/state_core.h"
#include "state/sync/pull_batch.h"
#include "state/sync/pulled/pulled_face_kinds.h"
#include "state/sync/pulled/pulled_rows.h"

namespace voma {

void applyPulledAccount(PulledContext& c, const Json& record) {
  const Json& given = pulledField(record, "account");
  if (!given.is_object()) return;
  const std::vector<Account> read = pulledRowsOf<Account>(Json::array({given}), c.bookId);
  if (read.empty() || read.front().id.empty() || read.front().bookId != c.bookId) return;
  const Account& pulled = read.front();
  PulledRows rows(c.state);
  absorbPulledOps(rows, c.batch, c.bookId, pulledField(record, "records"));
  if (c.batch.skips(c.bookId, "account:" + pulled.id)) return;

  std::vector<Account>& accounts = c.state.core.rows().accounts;
  const auto same = [&](const Account& a) { return a.bookId == c.bookId && a.id == pulled.id; };
  const auto local = std::find_if(accounts.begin(), accounts.end(), same);
  const bool take = local == accounts.end() || local->at < pulled.at || (local->at == pulled.at && pulled.at <= 0);
  if (!take) return;
  if (local == accounts.end()) {
    accounts.insert(accounts.begin(), pulled);
  } else {
    std::replace_if(accounts.begin(), accounts.end(), same, pulled);
  }
  c.state.core.markIdsStale();
  c.batch.markDirty(c.bookId);
}

}  // namespace voma
