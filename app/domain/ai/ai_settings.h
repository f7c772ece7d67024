#pragma once
// The settings of AI-assisted entry: whether it is on, which language-model
// service is in use, and each service's model, endpoint and whether it passed its
// connection test. Kept as one JSON text in the preferences; the services' API
// keys never enter it (see ai_key_store.h).
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/json_fwd.h"

namespace voma {

enum class AiVendor { qwen, gemini, gpt };  // every walk over the services keeps this order
inline constexpr std::array<AiVendor, 3> kAiVendors{AiVendor::qwen, AiVendor::gemini, AiVendor::gpt};
std::string_view aiVendorName(AiVendor vendor);
std::optional<AiVendor> aiVendorNamed(std::string_view name);
// The models a service may use, in picker order; the first is its default.
std::vector<std::string_view> aiAllowedModels(AiVendor vendor);

enum class AiMissCategory { blank, other };

struct AiVendorPrefs {
  std::string model;
  std::string endpoint;  // empty: the service's public base
  bool ready = false;    // passed the connection test with the current key, model and endpoint

  static AiVendorPrefs defaults(AiVendor vendor);
  static AiVendorPrefs fromJson(const Json& obj, AiVendor vendor);
  Json toJson() const;
  AiVendorPrefs copyWith(std::optional<std::string> newModel, std::optional<std::string> newEndpoint,
                         bool newReady) const;
  // The request base: the endpoint trimmed, less one trailing "/", or the service's
  // public base when it is blank.
  std::string rootFor(AiVendor vendor) const;
  bool operator==(const AiVendorPrefs&) const = default;
};

// Why a user's own endpoint cannot be saved: it must be an https address, or http
// to this computer only (a local model server), so a key never travels in the clear.
enum class AiEndpointProblem { malformed, notHttps };
// None for a blank endpoint (the public base) or an acceptable one.
std::optional<AiEndpointProblem> aiEndpointProblem(std::string_view endpoint);
// The message a refused endpoint is reported with.
std::string_view aiEndpointProblemText(AiEndpointProblem problem);

struct AiSettings {
  bool enabled = false;
  std::optional<AiVendor> active;  // when set, that service is ready
  AiMissCategory miss = AiMissCategory::blank;
  std::map<std::string, std::string> defaultAccounts;
  std::map<AiVendor, AiVendorPrefs> vendors;

  static AiSettings defaults();
  // Never fails: no text, bad text or a mistyped field gives the defaults.
  static AiSettings decode(const std::optional<std::string>& text);
  static AiSettings fromJson(const Json& obj);
  Json toJson() const;
  std::string encode() const;

  AiVendorPrefs prefsFor(AiVendor vendor) const;
  AiSettings withVendor(AiVendor vendor, const AiVendorPrefs& prefs) const;
  AiSettings withEnabled(bool on) const;
  AiSettings withActive(std::optional<AiVendor> vendor) const;
  std::vector<AiVendor> readyVendors() const;
  // A service that becomes ready becomes active when none is; the active one that
  // stops being ready hands over to the next ready service, or leaves none.
  AiSettings markReady(AiVendor vendor, bool ready) const;
  // The service back to its defaults; when it was active, as markReady(false).
  AiSettings clearVendor(AiVendor vendor) const;
  bool operator==(const AiSettings&) const = default;

 private:
  std::optional<AiVendor> otherReady(AiVendor vendor) const;
};

}  // namespace voma
