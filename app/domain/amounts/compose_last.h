#pragma once
// The entry sheet's memory of the last new entry per book: type, document kind,
// accounts, category, member and whether the shortcut list was open. Stored in
// the preference "compose_last" as JSON text of one object keyed by book id.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "domain/access/doc_pipeline.h"
#include "domain/common/json_fwd.h"
#include "domain/records/tx.h"

namespace voma {

// The document kinds worth remembering; any other kind is remembered as none.
inline constexpr std::array<BookDocKind, 4> kRememberedDocKinds{BookDocKind::advance, BookDocKind::payment,
                                                                BookDocKind::collect, BookDocKind::reimburse};

struct ComposeLast {
  bool shortcut = false;
  TxType type = TxType::expense;
  std::optional<BookDocKind> doc;  // one of kRememberedDocKinds
  bool corp = false;  // a corporate payment; written only with doc payment
  std::optional<std::string> accountId;
  std::optional<std::string> toAccountId;
  std::optional<std::string> categoryId;
  std::optional<std::string> memberId;

  // One book's entry; nothing when it is malformed.
  static std::optional<ComposeLast> fromJson(const Json& entry);
  Json toJson() const;
  bool operator==(const ComposeLast&) const = default;
};

// The entry of bookId in the stored text; nothing when absent or unreadable.
std::optional<ComposeLast> readComposeLast(std::string_view stored, std::string_view bookId);
// The stored text with bookId's entry replaced (or added last); other books'
// entries keep their places. An unreadable stored text is replaced whole.
std::string writeComposeLast(std::string_view stored, std::string_view bookId, const ComposeLast& last);

}  // namespace voma
