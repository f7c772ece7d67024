#pragma once
// The rules of the saved-cloud list as pure functions: which entry a save
// matches, what the list becomes, which books follow the cloud, and when a cloud
// is still in use. The state applies them (saved_clouds.h).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/records/book.h"
#include "domain/records/local_profile.h"

namespace voma {

// A cloud as a page hands it over; the texts are taken as typed or scanned.
struct SavedCloudInput {
  std::string cloudId;  // the identity the server reported; may be empty
  std::string token;
  std::string name;
  std::string pin;
  std::string url;
  // The user agreed to move the books named by `cloudMoveNeedsConfirm`.
  bool moveConfirmed = false;
};

struct CloudUpsertPlan {
  SavedCloud entry;
  // The normalised address of the entry it replaces, when it matched one.
  std::optional<std::string> matchedUrl;
  std::vector<SavedCloud> clouds;  // the list afterwards, the entry last
  bool tokenGiven = false;
};

// Why a save would move books on the server's word alone: the entry matched
// only by the identity the server reports while both its address and its pin
// changed. A server that copies another's identity must not take its books
// along; the stored token or the user's confirmation has to vouch for it.
struct IdentityOnlyMove {
  SavedCloud matched;
};

// The plan for a save, or none when it is refused: a bad address, an empty pin,
// an address saved under another identity, an ambiguous pin or token, or an
// identity-only move that neither the token nor the user vouched for.
std::optional<CloudUpsertPlan> planCloudUpsert(const std::vector<SavedCloud>& clouds, const SavedCloudInput& input,
                                               const std::function<std::string()>& newId);

// The match a save would move books for on the server's identity alone; none
// when the save is matched by address, pin or token, or the token vouches.
std::optional<IdentityOnlyMove> identityOnlyMove(const std::vector<SavedCloud>& clouds, const SavedCloudInput& input);

// A save that would repoint books in use at another certificate: the entry it
// matches (by identity or address) has another pin and books use that entry.
// The page asks before the books follow a pin the user has not seen.
struct CloudPinChange {
  std::string host;    // the matched entry's host label
  std::string oldPin;  // the matched entry's pin
  std::string newPin;  // the pin of the save
};

std::optional<CloudPinChange> cloudPinChange(const std::vector<SavedCloud>& clouds, const std::vector<Book>& books,
                                             const SavedCloudInput& input);

// The start of a pin, enough to tell two apart at a glance: without a
// "sha256:" prefix, at most its first 12 characters.
std::string pinPrefix(const std::string& pin);

// Books not kept locally whose normalised address is one of the addresses.
std::vector<std::string> cloudBookIds(const std::vector<Book>& books, const std::string& url,
                                      const std::optional<std::string>& otherUrl = std::nullopt);
bool cloudInUse(const std::vector<Book>& books, const SavedCloud& cloud);
const SavedCloud* cloudByUrl(const std::vector<SavedCloud>& clouds, const std::string& url);

}  // namespace voma
