/*
 * Works out what saving a cloud would do to the list, without changing the list or any book. The
 * input is normalised, findMatches picks the entry the save replaces or refuses it, and
 * planCloudUpsert, identityOnlyMove and cloudPinChange all build on that answer, so they agree for
 * the same list and input. Matches are pointers into the caller's list, which must stay unchanged
 * while they are in use. Addresses are compared after normalizeCloudUrl on both sides, so two
 * spellings that normalise alike are one cloud.
 */
#include "state/transfer/saved_cloud_rules.h"

#include <algorithm>
#include <cctype>

#include "domain/common/white_space.h"
#include "domain/pairing/cloud_address.h"

namespace voma {
namespace {

struct Normalised {
  std::string cloudId;
  std::string token;
  std::string name;
  std::string pin;
  std::string url;
};

// planCloudUpsert stores these cleaned values, so a later save compares like with like.
Normalised normalise(const SavedCloudInput& input) {
  return Normalised{std::string(trimWhiteSpace(input.cloudId)), cloudLine(input.token), cloudLine(input.name),
                    cloudLine(input.pin), normalizeCloudUrl(input.url)};
}

// The pointers lead into the searched list and are null where nothing was found. byId and byUrl
// may be two different entries, and match counts only while refused is false.
struct Matches {
  const SavedCloud* byId = nullptr;
  const SavedCloud* byUrl = nullptr;
  const SavedCloud* match = nullptr;
  bool refused = false;
};

// The entry a save replaces: by identity, else by address, else (for an identity
// met for the first time) the one entry without identity that shares the pin or
// the token.
Matches findMatches(const std::vector<SavedCloud>& clouds, const Normalised& in) {
  Matches found;
  if (!in.cloudId.empty()) {
    const auto it = std::find_if(clouds.begin(), clouds.end(), [&](const SavedCloud& c) { return c.cloudId == in.cloudId; });
    if (it != clouds.end()) found.byId = &*it;
  }
  found.byUrl = cloudByUrl(clouds, in.url);
  // With "A" saved at an address, a save of "B" for that address stops here. An entry there
  // without an identity passes and takes on the new one.
  if (!in.cloudId.empty() && found.byUrl && !found.byUrl->cloudId.empty() && found.byUrl->cloudId != in.cloudId) {
    found.refused = true;  // that address belongs to another cloud
    return found;
  }
  // Identity goes first, so a cloud is still found after its address changed. byUrl is kept beside
  // it, because planCloudUpsert may have to drop the entry at the new address.
  found.match = found.byId ? found.byId : found.byUrl;
  if (found.match || in.cloudId.empty()) return found;
  std::vector<const SavedCloud*> anonymous;
  for (const SavedCloud& cloud : clouds) {
    // Callers turn away an empty pin before they get here, so two empty pins cannot pair up. The
    // token has no such check and needs its own.
    const bool samePin = cloud.pin == in.pin;
    const bool sameToken = !in.token.empty() && cloud.token == in.token;
    if (cloud.cloudId.empty() && (samePin || sameToken)) anonymous.push_back(&cloud);
  }
  // Two candidates cannot be told apart, and picking one could replace the wrong cloud.
  if (anonymous.size() > 1) found.refused = true;
  if (anonymous.size() == 1) found.match = anonymous.front();
  return found;
}

// True when nothing but the identity ties the save to the entry. "A" saved at x with pin p1 and
// now sent with y and p2 qualifies; keeping either x or p1 does not. The address is compared again
// because cloudByUrl returns the first entry at an address, which may not be the one found by
// identity.
bool identityOnly(const Matches& found, const Normalised& in) {
  return found.match && found.match == found.byId && found.byId != found.byUrl &&
         normalizeCloudUrl(found.match->url) != in.url && found.match->pin != in.pin;
}

// An entry stored without a token vouches for nothing, so two empty tokens do not count as a
// match.
bool tokenVouches(const SavedCloud& matched, const Normalised& in) {
  return !matched.token.empty() && matched.token == in.token;
}

}  // namespace

const SavedCloud* cloudByUrl(const std::vector<SavedCloud>& clouds, const std::string& url) {
  const std::string wanted = normalizeCloudUrl(url);
  const auto it = std::find_if(clouds.begin(), clouds.end(),
                               [&](const SavedCloud& cloud) { return normalizeCloudUrl(cloud.url) == wanted; });
  return it == clouds.end() ? nullptr : &*it;
}

std::optional<IdentityOnlyMove> identityOnlyMove(const std::vector<SavedCloud>& clouds, const SavedCloudInput& input) {
  const Normalised in = normalise(input);
  if (!cloudAddressOk(in.url) || in.pin.empty()) return std::nullopt;
  const Matches found = findMatches(clouds, in);
  // identityOnly has to come before tokenVouches: it is false without a match, which keeps the
  // dereference valid.
  if (found.refused || !identityOnly(found, in) || tokenVouches(*found.match, in)) return std::nullopt;
  return IdentityOnlyMove{*found.match};
}

std::optional<CloudUpsertPlan> planCloudUpsert(const std::vector<SavedCloud>& clouds, const SavedCloudInput& input,
                                               const std::function<std::string()>& newId) {
  const Normalised in = normalise(input);
  if (!cloudAddressOk(in.url) || in.pin.empty()) return std::nullopt;
  const Matches found = findMatches(clouds, in);
  if (found.refused) return std::nullopt;
  // The same test as in identityOnlyMove, so a move reported there is refused here until
  // moveConfirmed is set.
  if (identityOnly(found, in) && !tokenVouches(*found.match, in) && !input.moveConfirmed) return std::nullopt;

  const SavedCloud* match = found.match;
  CloudUpsertPlan plan;
  SavedCloud& entry = plan.entry;
  // newId runs only after every refusal and only without a match; a replaced entry keeps its id.
  entry.id = match ? match->id : newId();
  entry.name = !in.name.empty() ? in.name : match ? match->name : cloudHostLabel(in.url);
  entry.url = in.url;
  entry.pin = in.pin;
  // An empty token or identity in the input keeps the stored one, so a save that leaves them out
  // does not erase them. tokenGiven records the difference, since entry.token alone cannot show
  // where it came from.
  entry.token = !in.token.empty() ? in.token : match ? match->token : std::string();
  entry.cloudId = !in.cloudId.empty() ? in.cloudId : match ? match->cloudId : std::string();
  plan.tokenGiven = !in.token.empty();
  if (match) plan.matchedUrl = normalizeCloudUrl(match->url);

  for (const SavedCloud& cloud : clouds) {
    if (cloud.id == entry.id) continue;
    const bool sameAddress = found.byUrl && &cloud == found.byUrl;
    // When "A" moves to an address held by an entry without identity, both old entries go and one
    // remains: the first by its id above, the second here.
    if (sameAddress && (cloud.cloudId.empty() || cloud.cloudId == entry.cloudId)) continue;
    plan.clouds.push_back(cloud);
  }
  plan.clouds.push_back(entry);
  return plan;
}

std::optional<CloudPinChange> cloudPinChange(const std::vector<SavedCloud>& clouds, const std::vector<Book>& books,
                                             const SavedCloudInput& input) {
  const Normalised in = normalise(input);
  if (!cloudAddressOk(in.url) || in.pin.empty()) return std::nullopt;
  const Matches found = findMatches(clouds, in);
  if (found.refused || !found.match || found.match->pin == in.pin) return std::nullopt;
  // Books still carry the matched entry's stored address, so use is looked up by that and not by
  // the address in the input.
  if (!cloudInUse(books, *found.match)) return std::nullopt;
  return CloudPinChange{cloudHostLabel(found.match->url), found.match->pin, in.pin};
}

// " SHA256:ABCDEF0123456789" gives "ABCDEF012345": the prefix is recognised in either case, and
// the rest keeps its own. A shorter pin comes back whole.
std::string pinPrefix(const std::string& pin) {
  std::string_view rest = trimWhiteSpace(pin);
  constexpr std::string_view kScheme = "sha256:";
  if (rest.size() >= kScheme.size()) {
    std::string head(rest.substr(0, kScheme.size()));
    // tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    if (head == kScheme) rest.remove_prefix(kScheme.size());
  }
  return std::string(rest.substr(0, 12));
}

std::vector<std::string> cloudBookIds(const std::vector<Book>& books, const std::string& url,
                                      const std::optional<std::string>& otherUrl) {
  const std::string wanted = normalizeCloudUrl(url);
  std::vector<std::string> ids;
  for (const Book& book : books) {
    if (book.mode == BookMode::local) continue;
    const std::string address = normalizeCloudUrl(book.serverUrl.value_or(""));
    // A save passes both its new address and the replaced entry's old one; a book at either is
    // listed once, in the order of books.
    if (address == wanted || (otherUrl && address == normalizeCloudUrl(*otherUrl))) ids.push_back(book.id);
  }
  return ids;
}

bool cloudInUse(const std::vector<Book>& books, const SavedCloud& cloud) {
  return !cloudBookIds(books, cloud.url).empty();
}

}  // namespace voma
