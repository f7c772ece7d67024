/*
 * Holds the fixed facts about each vendor and the rules by which stored settings are read, changed
 * and written. decode parses the text and passes it to fromJson, which starts from the defaults
 * and overlays what it finds; encode writes the same form back. The changing methods return an
 * altered copy and leave the original as it was. The rule that ties the fields together is that an
 * active vendor must be ready: fromJson, markReady and clearVendor uphold it, while withActive and
 * withVendor leave it to their caller.
 */
#include "domain/ai/ai_settings.h"

#include <algorithm>

#include <QRegularExpression>
#include <QUrl>

#include "domain/common/json.h"
#include "domain/common/white_space.h"

namespace voma {
namespace {

struct VendorFacts {
  std::string_view name;
  std::string_view publicBase;
  std::vector<std::string_view> models;  // the first is the default
};

// Indexed by the enum's value, so the entries must stand in the order AiVendor declares them; a
// new vendor needs its entry at the matching place.
const VendorFacts& factsOf(AiVendor vendor) {
  static const std::array<VendorFacts, 3> facts{{
      {"qwen", "https://dashscope.aliyuncs.com/compatible-mode/v1", {"qwen3.6-plus", "qwen3-vl-plus"}},
      {"gemini", "https://generativelanguage.googleapis.com/v1beta", {"gemini-3-flash"}},
      {"gpt", "https://api.openai.com/v1", {"gpt-5-mini", "gpt-5.6"}},
  }};
  return facts[static_cast<std::size_t>(vendor)];
}

// A field that must have one JSON type when present; anything else spoils the whole text.
struct Mistyped {};

}  // namespace

std::string_view aiVendorName(AiVendor vendor) { return factsOf(vendor).name; }

// The match is exact, case included; an unknown name gives none.
std::optional<AiVendor> aiVendorNamed(std::string_view name) {
  for (AiVendor vendor : kAiVendors) {
    if (aiVendorName(vendor) == name) return vendor;
  }
  return std::nullopt;
}

// The views point at string literals, so they stay valid after the returned list is gone.
std::vector<std::string_view> aiAllowedModels(AiVendor vendor) { return factsOf(vendor).models; }

// Takes the first listed model, so no vendor's list may be empty.
AiVendorPrefs AiVendorPrefs::defaults(AiVendor vendor) {
  return AiVendorPrefs{std::string(factsOf(vendor).models.front()), "", false};
}

// Absent fields keep their defaults. A field of the wrong type throws, and through
// AiSettings::decode that discards the whole settings text, not just this vendor.
AiVendorPrefs AiVendorPrefs::fromJson(const Json& obj, AiVendor vendor) {
  AiVendorPrefs prefs = defaults(vendor);
  if (const auto model = obj.find("model"); model != obj.end()) {
    if (!model->is_string()) throw Mistyped{};
    const auto& allowed = factsOf(vendor).models;
    const std::string name = model->get<std::string>();
    // A model no longer on the list is no error: the vendor falls back to its default model and
    // keeps its other fields.
    if (std::find(allowed.begin(), allowed.end(), name) != allowed.end()) prefs.model = name;
  }
  if (const auto endpoint = obj.find("endpoint"); endpoint != obj.end()) {
    if (!endpoint->is_string()) throw Mistyped{};
    prefs.endpoint = endpoint->get<std::string>();
  }
  if (const auto ready = obj.find("ready"); ready != obj.end()) {
    if (!ready->is_boolean()) throw Mistyped{};
    prefs.ready = ready->get<bool>();
  }
  return prefs;
}

Json AiVendorPrefs::toJson() const { return Json{{"model", model}, {"endpoint", endpoint}, {"ready", ready}}; }

// newReady has no fallback to the current value, so each caller must decide whether the connection
// test still holds after the change.
AiVendorPrefs AiVendorPrefs::copyWith(std::optional<std::string> newModel, std::optional<std::string> newEndpoint,
                                      bool newReady) const {
  return AiVendorPrefs{newModel.value_or(model), newEndpoint.value_or(endpoint), newReady};
}

std::string AiVendorPrefs::rootFor(AiVendor vendor) const {
  std::string root(trimWhiteSpace(endpoint));
  if (root.empty()) return std::string(factsOf(vendor).publicBase);
  // Callers append paths such as "/chat/completions", and a slash left here would be doubled.
  if (root.back() == '/') root.pop_back();
  return root;
}

std::optional<AiEndpointProblem> aiEndpointProblem(std::string_view endpoint) {
  const std::string_view text = trimWhiteSpace(endpoint);
  if (text.empty()) return std::nullopt;
  const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
  // The host test catches addresses that parse but name no server: "localhost:8080" without a
  // scheme is refused here.
  if (!url.isValid() || url.host().isEmpty()) return AiEndpointProblem::malformed;
  const QString scheme = url.scheme().toLower();
  if (scheme == QStringLiteral("https")) return std::nullopt;
  if (scheme != QStringLiteral("http")) return AiEndpointProblem::malformed;
  static const QRegularExpression kLoopbackV4(QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
  const QString host = url.host().toLower();
  const bool loopback =
      host == QStringLiteral("localhost") || host == QStringLiteral("::1") || kLoopbackV4.match(host).hasMatch();
  return loopback ? std::nullopt : std::optional(AiEndpointProblem::notHttps);
}

std::string_view aiEndpointProblemText(AiEndpointProblem problem) {
  return problem == AiEndpointProblem::malformed ? "The endpoint is not a web address"
                                                 : "The endpoint must use https (http only for this computer)";
}

AiSettings AiSettings::defaults() {
  AiSettings settings;
  for (AiVendor vendor : kAiVendors) settings.vendors[vendor] = AiVendorPrefs::defaults(vendor);
  return settings;
}

AiSettings AiSettings::decode(const std::optional<std::string>& text) {
  if (!text || text->empty()) return defaults();
  // Broken JSON and the Mistyped thrown by either fromJson both end in the catch, so a caller gets
  // complete settings or the defaults, never a half-read mix.
  try {
    const Json obj = Json::parse(*text);
    if (!obj.is_object()) return defaults();
    return fromJson(obj);
  } catch (...) {
    return defaults();
  }
}

// Strict about "enabled" and "active", where a wrong type throws, but lenient about "miss",
// "accounts" and "vendors", where it is passed over.
AiSettings AiSettings::fromJson(const Json& obj) {
  AiSettings settings = defaults();
  if (const auto enabled = obj.find("enabled"); enabled != obj.end()) {
    if (!enabled->is_boolean()) throw Mistyped{};
    settings.enabled = enabled->get<bool>();
  }
  std::optional<std::string> activeName;
  // The name is only held here, since the vendors' ready flags are not loaded yet. Null is allowed
  // because toJson writes it when no vendor is active.
  if (const auto active = obj.find("active"); active != obj.end()) {
    if (active->is_string()) {
      activeName = active->get<std::string>();
    } else if (!active->is_null()) {
      throw Mistyped{};
    }
  }
  if (const auto miss = obj.find("miss"); miss != obj.end() && miss->is_string() && *miss == "other") {
    settings.miss = AiMissCategory::other;
  }
  if (const auto accounts = obj.find("accounts"); accounts != obj.end() && accounts->is_object()) {
    for (const auto& [name, value] : accounts->items()) {
      // A value that is not a string is kept as its JSON text, so the number 7 becomes "7"; null
      // and empty strings are dropped.
      const std::string text = value.is_null() ? "" : value.is_string() ? value.get<std::string>() : value.dump();
      if (!text.empty()) settings.defaultAccounts[name] = text;
    }
  }
  if (const auto vendors = obj.find("vendors"); vendors != obj.end() && vendors->is_object()) {
    for (AiVendor vendor : kAiVendors) {
      const auto entry = vendors->find(std::string(aiVendorName(vendor)));
      if (entry != vendors->end() && entry->is_object()) settings.vendors[vendor] = AiVendorPrefs::fromJson(*entry, vendor);
    }
  }
  // Must follow the vendors loop, whose ready flags decide here. An unknown name, or a vendor that
  // is not ready, leaves none active.
  if (activeName) {
    const auto vendor = aiVendorNamed(*activeName);
    if (vendor && settings.prefsFor(*vendor).ready) settings.active = vendor;
  }
  return settings;
}

Json AiSettings::toJson() const {
  Json accounts = Json::object();
  for (const auto& [name, value] : defaultAccounts) accounts[name] = value;
  Json vendorList = Json::object();
  // prefsFor fills in defaults, so all vendors are written even if the map lacks some.
  for (AiVendor vendor : kAiVendors) vendorList[std::string(aiVendorName(vendor))] = prefsFor(vendor).toJson();
  Json obj = Json::object();
  obj["enabled"] = enabled;
  obj["active"] = active ? Json(std::string(aiVendorName(*active))) : Json(nullptr);
  obj["miss"] = miss == AiMissCategory::other ? "other" : "blank";
  obj["accounts"] = std::move(accounts);
  obj["vendors"] = std::move(vendorList);
  return obj;
}

std::string AiSettings::encode() const { return toJson().dump(); }

// Returns a copy, so changing it has no effect until it is handed to withVendor.
AiVendorPrefs AiSettings::prefsFor(AiVendor vendor) const {
  const auto found = vendors.find(vendor);
  return found == vendors.end() ? AiVendorPrefs::defaults(vendor) : found->second;
}

AiSettings AiSettings::withVendor(AiVendor vendor, const AiVendorPrefs& prefs) const {
  AiSettings copy = *this;
  copy.vendors[vendor] = prefs;
  return copy;
}

AiSettings AiSettings::withEnabled(bool on) const {
  AiSettings copy = *this;
  copy.enabled = on;
  return copy;
}

// Does not check that the vendor is ready; the caller must pass a ready one or none.
AiSettings AiSettings::withActive(std::optional<AiVendor> vendor) const {
  AiSettings copy = *this;
  copy.active = vendor;
  return copy;
}

std::vector<AiVendor> AiSettings::readyVendors() const {
  std::vector<AiVendor> ready;
  for (AiVendor vendor : kAiVendors) {
    if (prefsFor(vendor).ready) ready.push_back(vendor);
  }
  return ready;
}

// The first ready vendor in kAiVendors order, leaving out the given one.
std::optional<AiVendor> AiSettings::otherReady(AiVendor vendor) const {
  for (AiVendor other : kAiVendors) {
    if (other != vendor && prefsFor(other).ready) return other;
  }
  return std::nullopt;
}

// With qwen and gpt ready and qwen active, markReady(qwen, false) skips gemini and makes gpt
// active.
AiSettings AiSettings::markReady(AiVendor vendor, bool ready) const {
  AiSettings next = withVendor(vendor, prefsFor(vendor).copyWith(std::nullopt, std::nullopt, ready));
  if (ready && !next.active) next.active = vendor;
  // A vendor that was not active can lose its readiness without moving the active one.
  if (ready || next.active != vendor) return next;
  next.active = next.otherReady(vendor);
  return next;
}

AiSettings AiSettings::clearVendor(AiVendor vendor) const {
  // The defaults have ready false, so the cleared vendor cannot stay active and the next line
  // looks for a successor.
  AiSettings next = withVendor(vendor, AiVendorPrefs::defaults(vendor));
  if (next.active == vendor) next.active = next.otherReady(vendor);
  return next;
}

}  // namespace voma
