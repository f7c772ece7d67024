#pragma once
// A book's switchboard of entry and document kinds: which kinds its members may post.
#include <cstdint>
#include <optional>

#include "domain/common/json_fwd.h"

namespace voma {

struct BookFeaturesChanges {
  std::optional<bool> expense;
  std::optional<bool> income;
  std::optional<bool> transfer;
  std::optional<bool> advance;
  std::optional<bool> collect;
  std::optional<bool> reimburse;
  std::optional<bool> payment;
  std::optional<std::int64_t> changedAt;
};

struct BookFeatures {
  bool expense = true;
  bool income = true;
  bool transfer = true;
  bool advance = false;
  bool collect = false;
  bool reimburse = false;
  bool payment = false;
  std::int64_t changedAt = 0;  // sync stamp "at"

  // A null value reads as the defaults; a flag of another type fails.
  static BookFeatures fromJson(const Json& obj);
  Json toJson() const;
  BookFeatures copyWith(const BookFeaturesChanges& changes) const;
  bool operator==(const BookFeatures&) const = default;
};

}  // namespace voma
