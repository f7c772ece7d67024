#pragma once
// Bookkeeping that lets two devices converge on a book's catalog. Edit stamps: a
// row whose content changed here gets a stamp above its previous one even when
// the clock is behind, and unchanged rows keep theirs. Observed digests: the
// entries last seen in agreement with the server, so that only entries edited
// here since then are pushed and a pulled entry is not sent back.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/common/json_fwd.h"

namespace voma {

// One catalog row: its key ("m:" member, "g:" group, "b:" merchant, "p:" route,
// "a:" account, then the id), its content without the stamp, and its stamp.
struct CatalogRow {
  std::string key;
  std::string body;
  std::int64_t at = 0;
};

using CatalogDigests = std::map<std::string, std::string>;  // entry key -> digest

// The digest of every entry of a catalog record (only those named, with `keys`).
CatalogDigests catalogDigests(const Json& catalogPlain, const std::optional<std::set<std::string>>& keys = std::nullopt);

class CatalogStamps {
 public:
  // The stamps the rows carry from now on, in the rows' order. With `adopt` the
  // rows as they are become the baseline.
  std::vector<std::int64_t> stamp(const std::string& bookId, const std::vector<CatalogRow>& rows, std::int64_t now,
                                  bool adopt);
  // Takes the digests as observed: all of them, or only `keys` (a key whose entry
  // is gone stays out). `digestsOf` builds the digests of the named entries.
  void observe(const std::string& bookId,
               const std::function<CatalogDigests(const std::optional<std::set<std::string>>&)>& digestsOf,
               const std::optional<std::set<std::string>>& keys = std::nullopt);
  // Adds to `edits` every entry whose digest moved away from the observed one;
  // the current digests become the observed ones.
  void recordIntent(const std::string& bookId, const CatalogDigests& current, std::set<std::string>& edits);
  void forget(const std::string& bookId);

 private:
  struct Stamped {
    std::int64_t at = 0;
    std::string body;
  };
  std::map<std::string, std::map<std::string, Stamped>> stamps_;
  std::map<std::string, CatalogDigests> observed_;
};

}  // namespace voma
