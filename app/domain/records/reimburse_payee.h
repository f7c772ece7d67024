#pragma once
// Where a member wants reimbursements paid: kept in the local profile and copied
// into approval documents.
#include <optional>
#include <string>

#include "domain/common/json_fwd.h"

namespace voma {

struct ReimbursePayee {
  std::string id;
  std::string institution;  // receiving bank or payment service
  std::string name;
  std::string account;
  std::string note;
  std::optional<std::string> image;  // bytes of a payment-code picture

  // An "image" that is not valid base64 reads as no image.
  static ReimbursePayee fromJson(const Json& obj);
  Json toJson() const;
  bool operator==(const ReimbursePayee&) const = default;

  // Institution, name and account, trimmed, the empty ones left out, one blank between.
  std::string label() const;
  // "**" and the name's last character; none for a blank name.
  std::optional<std::string> maskedName() const;
  // "****" and the account's last four characters (all of a shorter one); none when blank.
  std::optional<std::string> maskedTail() const;
};

}  // namespace voma
