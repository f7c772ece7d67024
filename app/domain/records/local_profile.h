#pragma once
// What this user keeps on this device outside any book: display name, icon and
// colour, saved reimbursement payees and saved sync servers.
#include <cstdint>
#include <string>
#include <vector>

#include "domain/common/json.h"
#include "domain/records/reimburse_payee.h"

namespace voma {

// One saved sync server.
struct SavedCloud {
  std::string id;
  std::string name;
  std::string url;
  std::string pin;    // the server certificate's pin, kept unchanged for the sync client
  std::string token;  // the server's creation token
  std::string cloudId;  // the server's own identity; empty until learned

  static SavedCloud fromJson(const Json& obj);
  Json toJson() const;
  bool operator==(const SavedCloud&) const = default;
};

struct LocalProfile {
  static constexpr std::int64_t kDefaultColor = 0xff1b4d3e;

  std::string name;
  std::string icon = "user";
  std::int64_t color = kDefaultColor;  // 32-bit ARGB
  std::vector<ReimbursePayee> payees;
  std::vector<SavedCloud> clouds;

  static LocalProfile fromJson(const Json& obj);
  Json toJson() const;
  bool operator==(const LocalProfile&) const = default;
};

}  // namespace voma
