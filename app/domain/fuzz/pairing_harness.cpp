// The texts passed between devices and the cloud addresses typed or pasted.
#include <vector>

#include "domain/fuzz/harnesses.h"
#include "domain/pairing/cloud_address.h"
#include "domain/pairing/device_code.h"

namespace voma::fuzz {
namespace {

constexpr std::string_view kName = "pairing";

// Empty pieces are kept, so the result has at least one element: "a\n\nb" gives "a", "" and "b",
// and empty text gives one empty piece. The pieces are views into the text, which must outlive
// them.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (true) {
    const auto end = text.find('\n');
    out.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return out;
    text.remove_prefix(end + 1);
  }
}

// The results are dropped because no invariant is checked here; the calls only have to return on
// any text.
void cloudAddress(std::string_view text) {
  (void)normalizeCloudUrl(text);
  (void)cloudAddressOk(text);
  (void)cloudHostLabel(text);
  (void)cloudLine(text);
  (void)cloudHostIsLan(text);
}

}  // namespace

void fuzzPairing(std::string_view input) {
  if (const auto card = parseDeviceCard(input)) {
    const auto again = parseDeviceCard(card->payload());
    if (!again || *again != *card) broken(kName, "a device card does not read back from its own text");
    (void)card->shortCode();
  }
  if (const auto ticket = parseCloudTicket(input)) {
    const auto again = parseCloudTicket(ticket->payload());
    if (!again || *again != *ticket) broken(kName, "a cloud ticket does not read back from its own text");
  }
  (void)deviceShortCode(input);
  cloudAddress(input);

  const std::vector<std::string_view> fields = lines(input);
  // A line that is not there reads as empty, so an input of fewer than four lines still reaches
  // the ticket maker.
  const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string_view(); };
  if (const auto join = makeJoinTicket(field(0), field(1), field(2), field(3))) (void)join->payload();
  (void)cloudCertPinOk(field(0), field(1));
}

}  // namespace voma::fuzz
