#pragma once
// The book header: name, base currency, where the book lives and its edit stamps.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/common/json_fwd.h"

namespace voma {

// local: on this device only; private: on a sync server the user runs.
enum class BookMode { local, private_ };
inline constexpr std::array<std::string_view, 2> kBookModeNames{"local", "private"};
std::string_view bookModeName(BookMode mode);

struct BookChanges {
  std::optional<std::string> name;
  std::optional<std::int64_t> nameAt;
  std::optional<std::int64_t> currencyAt;
  std::optional<std::int64_t> coverAt;
  std::optional<bool> cloudInitializing;
  std::optional<BookMode> mode;
  std::optional<std::string> baseCurrency;
  std::optional<std::string> serverUrl;
  std::optional<std::string> serverKey;
  std::optional<std::string> tlsPin;
  std::optional<bool> restrictedView;
  std::optional<std::string> coverPath;
  std::optional<std::string> coverFileId;
  std::optional<std::string> coverWant;
  bool clearServer = false;  // address, creation token and pin together
  bool clearCover = false;
  bool clearCoverFile = false;
  bool clearCoverWant = false;
};

struct Book {
  std::string id;
  std::string name;
  std::int64_t nameAt = 0;
  std::int64_t currencyAt = 0;
  std::int64_t coverAt = 0;
  bool cloudInitializing = false;  // given to a server, first upload not finished
  BookMode mode = BookMode::local;
  std::string baseCurrency = "CNY";
  std::optional<std::string> serverUrl;
  std::optional<std::string> serverKey;  // the server's creation token
  std::optional<std::string> tlsPin;
  bool restrictedView = false;
  // The cover fields stay on this device: they travel in the catalog row only,
  // never in the JSON form.
  std::optional<std::string> coverPath;
  std::optional<std::string> coverFileId;
  std::optional<std::string> coverWant;

  static Book fromJson(const Json& obj);
  Json toJson() const;
  Book copyWith(const BookChanges& changes) const;
  bool operator==(const Book&) const = default;
};

}  // namespace voma
