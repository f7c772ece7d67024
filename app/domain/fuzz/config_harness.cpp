// A book's configuration: split into vault parts, parts joined back (as read from
// any device holding the book key), and the book's two payloads.
#include <exception>
#include <string>
#include <vector>

#include "domain/fuzz/round_trip.h"
#include "domain/vault/book_payloads.h"
#include "domain/vault/config_records.h"

namespace voma::fuzz {
namespace {

constexpr std::string_view kName = "config";

void splitAndJoin(const Json& config) {
  std::vector<Json> payloads;
  try {
    for (ConfigPart& part : splitConfigRecords(config)) payloads.push_back(std::move(part.payload));
  } catch (const std::exception&) {
    return;
  }
  try {
    joinConfigRecords(payloads);
  } catch (const std::exception& error) {
    broken(kName, std::string("a configuration does not join from its own parts: ") + error.what());
  }
}

}  // namespace

void fuzzConfig(std::string_view input) {
  const Json json = parseInput(input);
  if (json.is_discarded()) return;
  if (json.is_object()) splitAndJoin(json);
  if (json.is_array()) {
    try {
      joinConfigRecords(json.get<std::vector<Json>>());
    } catch (const std::exception&) {
      // refused
    }
  }
  (void)percentEncode(input);
  readBack<BookConfigPayload>(kName, "BookConfigPayload", json);
  readBack<BookLedgerPayload>(kName, "BookLedgerPayload", json);
}

}  // namespace voma::fuzz
