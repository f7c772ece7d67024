/*
 * Writes and reads the line-based texts used for pairing: device cards, cloud tickets and join
 * tickets. A payload is a header line, data lines in a fixed order and a checksum over the lines
 * before it. Parsing splits the text into trimmed lines, finds the header, compares the checksum
 * over the raw lines and then validates the fields, so surrounding text is tolerated but a changed
 * line is not. The order of the data lines is the format itself: writer and reader must change
 * together.
 */
#include "domain/pairing/device_code.h"

#include <algorithm>

#include "domain/common/base64.h"
#include "domain/pairing/cloud_address.h"
#include "domain/common/sha256.h"
#include "domain/common/white_space.h"
#include "domain/common/wire_id.h"

namespace voma {
namespace {

constexpr std::string_view kCardHeader = "voma-device/1";
constexpr std::string_view kCloudHeader = "voma-cloud/1";
constexpr std::string_view kCloudIdHeader = "cloud-id/1";
constexpr std::string_view kJoinHeader = "voma-join/1";
// Leaves out I, O, 0 and 1, which are easily confused. Its length of 32 must match the modulus in
// deviceShortCode.
constexpr std::string_view kShortCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Lines split at "\n" (so "\r\n" too), each trimmed.
std::vector<std::string> trimmedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The "<=" lets a text that is empty or ends in a line break yield a final empty line.
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(trimWhiteSpace(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// Every empty line dropped: blank lines anywhere in a card are ignored.
std::vector<std::string> cardLines(std::string_view text) {
  auto lines = trimmedLines(text);
  std::erase_if(lines, [](const std::string& line) { return line.empty(); });
  return lines;
}

// Empty lines dropped at both ends only: a ticket's token line may be empty.
std::vector<std::string> ticketLines(std::string_view text) {
  auto lines = trimmedLines(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // Runs after the trailing empty lines are gone; if nothing is left, the erase below covers an
  // empty range.
  const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return !line.empty(); });
  lines.erase(lines.begin(), first);
  return lines;
}

// Puts no line break after the last line. The checksum is taken over this exact form, so a change
// here invalidates existing codes.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

bool publicKeyOk(const std::string& key) {
  const auto bytes = base64Decode(key);
  return bytes && bytes->size() == 32;
}

// The form a server reports its identity in.
bool cloudIdOk(std::string_view id) {
  return isWireText(id, 16, 128);
}

// The data lines starting at the header, or nothing when the header is missing or
// fewer than `after` lines follow it.
std::optional<std::size_t> headerAt(const std::vector<std::string>& lines, std::string_view header, std::size_t after) {
  // Takes the first line equal to the header and does not try later ones, so lines before it are
  // skipped.
  const auto it = std::find(lines.begin(), lines.end(), header);
  if (it == lines.end()) return std::nullopt;
  const auto index = static_cast<std::size_t>(it - lines.begin());
  if (lines.size() - index - 1 < after) return std::nullopt;
  return index;
}

// The range must lie inside the list; the parsers ensure it by asking headerAt for enough lines
// first.
std::vector<std::string> slice(const std::vector<std::string>& lines, std::size_t from, std::size_t count) {
  const auto begin = lines.begin() + static_cast<std::ptrdiff_t>(from);
  return {begin, begin + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace

std::string pairingChecksum(const std::vector<std::string>& lines) {
  // The first 8 hex digits, 32 bits, are meant to reveal copying errors. The header is among the
  // lines, so it is covered too.
  return sha256Hex(joinLines(lines)).substr(0, 8);
}

std::string DeviceCard::payload() const {
  std::vector<std::string> lines{std::string(kCardHeader), deviceId, kind, signPublicKey, encPublicKey};
  // The checksum is computed before it is appended, so it does not cover itself.
  lines.push_back(pairingChecksum(lines));
  return joinLines(lines);
}

std::string DeviceCard::shortCode() const { return deviceShortCode(deviceId); }

std::optional<DeviceCard> parseDeviceCard(std::string_view text) {
  const auto lines = cardLines(text);
  const auto at = headerAt(lines, kCardHeader, 5);
  if (!at) return std::nullopt;
  const auto data = slice(lines, *at, 5);
  // The five lines are the header and four fields, so the checksum sits at offset 5. Lines after
  // it are ignored.
  if (lines[*at + 5] != pairingChecksum(data)) return std::nullopt;
  DeviceCard card{data[1], data[2], data[3], data[4]};
  if (!isWireId(card.deviceId)) return std::nullopt;
  if (card.kind != "human" && card.kind != "plugin") return std::nullopt;
  if (!publicKeyOk(card.signPublicKey) || !publicKeyOk(card.encPublicKey)) return std::nullopt;
  return card;
}

std::string deviceShortCode(std::string_view deviceId) {
  const auto digest = sha256(deviceId);
  std::string code = "VOMA-";
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == 4) code += '-';
    // Eight digest bytes give eight characters: a byte of 37 leaves 5 and picks "F". As 256 is a
    // multiple of 32, the remainders are spread evenly.
    code += kShortCodeAlphabet[digest[i] % 32];
  }
  return code;
}

std::string CloudTicket::payload() const {
  // Two lists are kept: this one holds what is checksummed, the next what is written. The second
  // checksum covers the first five lines and the cloud id, but neither the first checksum nor the
  // id's header.
  std::vector<std::string> lines{std::string(kCloudHeader), name, url, pin, token};
  std::vector<std::string> text = lines;
  text.push_back(pairingChecksum(lines));
  if (!cloudId.empty()) {
    lines.push_back(cloudId);
    text.emplace_back(kCloudIdHeader);
    text.push_back(cloudId);
    text.push_back(pairingChecksum(lines));
  }
  return joinLines(text);
}

std::optional<CloudTicket> parseCloudTicket(std::string_view text) {
  const auto lines = ticketLines(text);
  const auto at = headerAt(lines, kCloudHeader, 5);
  if (!at) return std::nullopt;
  auto data = slice(lines, *at, 5);
  if (lines[*at + 5] != pairingChecksum(data)) return std::nullopt;
  // The address is normalised after the checksum test, which needs the line as it was written.
  CloudTicket ticket{data[1], normalizeCloudUrl(data[2]), data[3], data[4], {}};
  if (ticket.name.empty() || !cloudAddressOk(ticket.url) || ticket.pin.empty()) return std::nullopt;
  // Header, four fields and checksum take six lines, so an optional cloud id block starts here.
  const std::size_t next = *at + 6;
  if (next < lines.size() && lines[next] == kCloudIdHeader) {
    // Once its header is present the block must be complete and valid, or the whole ticket is
    // refused; other trailing lines are ignored.
    if (lines.size() - next < 3) return std::nullopt;
    const std::string& cloudId = lines[next + 1];
    if (!cloudIdOk(cloudId)) return std::nullopt;
    // Appended so that the data match what payload() put under the second checksum.
    data.push_back(cloudId);
    if (lines[next + 2] != pairingChecksum(data)) return std::nullopt;
    ticket.cloudId = cloudId;
  }
  return ticket;
}

std::string JoinTicket::payload() const {
  std::vector<std::string> lines{std::string(kJoinHeader), serverUrl, bookId, authCode, pin};
  lines.push_back(pairingChecksum(lines));
  return joinLines(lines);
}

std::optional<JoinTicket> makeJoinTicket(std::string_view serverUrl, std::string_view bookId,
                                         std::string_view authCode, std::string_view pin) {
  // Code and pin are reduced to one line each, because a line break inside them would shift the
  // lines of the payload. The checks below see the cleaned values, so a code of blanks alone
  // counts as empty.
  JoinTicket ticket{normalizeCloudUrl(serverUrl), std::string(bookId), cloudLine(authCode), cloudLine(pin)};
  if (!cloudAddressOk(ticket.serverUrl) || !isWireId(ticket.bookId)) return std::nullopt;
  if (ticket.authCode.empty() || ticket.pin.empty()) return std::nullopt;
  return ticket;
}

}  // namespace voma
