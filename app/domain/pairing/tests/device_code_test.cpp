/*
 * Checks that device cards, cloud tickets and join tickets are written in their exact line form,
 * and that cards and cloud tickets read back equal. Refusal tests assemble the data lines by hand
 * and add a freshly computed checksum, so that the changed field causes the refusal and not a
 * wrong sum. The short code is checked for form, repeatability and one value worked out by hand.
 */
#include <gtest/gtest.h>

#include <regex>

#include "domain/common/base64.h"
#include "domain/pairing/device_code.h"

namespace voma {
namespace {

// The size parameter lets a test make well-formed base64 of the wrong length, such as 31 or 33
// bytes.
std::string key(char fill, std::size_t size = 32) { return base64Encode(std::string(size, fill)); }

// The two keys differ, so a reader that swapped them would fail the comparison after a round trip.
DeviceCard sampleCard() { return {"d0123456789abcdef", "human", key('\x01'), key('\x02')}; }

// Rebuilds a card text with the given lines and a correct checksum.
std::string cardText(const std::vector<std::string>& data) {
  std::string text;
  for (const auto& line : data) text += line + "\n";
  return text + pairingChecksum(data);
}

TEST(DeviceCardText, PayloadHasSixLinesAndReadsBack) {
  const DeviceCard card = sampleCard();
  const std::string payload = card.payload();
  // Six lines hold five breaks, because the checksum line ends without one.
  EXPECT_EQ(std::count(payload.begin(), payload.end(), '\n'), 5);
  EXPECT_TRUE(payload.starts_with("voma-device/1\nd0123456789abcdef\nhuman\n"));
  const auto parsed = parseDeviceCard(payload);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, card);
  EXPECT_EQ(parsed->payload(), payload);
}

TEST(DeviceCardText, ToleratesLineEndsBlankLinesAndSurroundingText) {
  const DeviceCard card = sampleCard();
  std::string crlf;
  std::string spaced = "Please add my device:\n\n";
  std::size_t start = 0;
  const std::string payload = card.payload();
  // When no break is left, end becomes the payload's length and start moves one past it, so the
  // loop stops after the checksum line.
  while (start <= payload.size()) {
    auto end = payload.find('\n', start);
    if (end == std::string::npos) end = payload.size();
    const std::string line = payload.substr(start, end - start);
    crlf += line + "\r\n";
    spaced += "  " + line + " \n\n";
    start = end + 1;
  }
  // A second header with no data behind it must not spoil the complete card before it.
  spaced += "thanks\nvoma-device/1\n";
  EXPECT_EQ(parseDeviceCard(crlf), card);
  EXPECT_EQ(parseDeviceCard(spaced), card);
}

TEST(DeviceCardText, RefusesDamagedCards) {
  const DeviceCard card = sampleCard();
  std::string upper = card.payload();
  // The text after the last break is the checksum, so only that is put in upper case. If it held
  // digits alone, nothing would change and the refusal below would prove nothing.
  const auto sumAt = upper.rfind('\n') + 1;
  std::transform(upper.begin() + static_cast<std::ptrdiff_t>(sumAt), upper.end(), upper.begin() + static_cast<std::ptrdiff_t>(sumAt), ::toupper);
  ASSERT_NE(upper, card.payload());  // the checksum has letters in it for this card
  EXPECT_FALSE(parseDeviceCard(upper));

  // Each row spoils one line and leaves the others valid. The row with the missing padding cuts
  // the 44 characters that 32 bytes take in base64 down to 43, losing the final "=".
  const std::vector<std::vector<std::string>> bad = {
      {"voma-device/1", std::string(65, 'a'), "human", key(1), key(2)},
      {"voma-device/1", "", "human", key(1), key(2)},
      {"voma-device/1", "d1/2", "human", key(1), key(2)},
      {"voma-device/1", "d1", "Human", key(1), key(2)},
      {"voma-device/1", "d1", "robot", key(1), key(2)},
      {"voma-device/1", "d1", "human", key(1, 31), key(2)},
      {"voma-device/1", "d1", "human", key(1), key(2, 33)},
      {"voma-device/1", "d1", "human", "not base64!", key(2)},
      {"voma-device/1", "d1", "human", key(1).substr(0, 43), key(2)},  // padding missing
      {"voma-device/2", "d1", "human", key(1), key(2)},
  };
  for (const auto& data : bad) EXPECT_FALSE(parseDeviceCard(cardText(data))) << data[1] << " " << data[2];
  // An id of 64 characters still passes where 65 failed above. This also shows that the helper
  // builds readable cards, so the refusals come from the spoiled lines.
  EXPECT_TRUE(parseDeviceCard(cardText({"voma-device/1", std::string(64, 'a'), "plugin", key(1), key(2)})));
  EXPECT_FALSE(parseDeviceCard("voma-device/1\nd1\nhuman\n" + key(1) + "\n" + key(2)));  // no checksum
}

TEST(ShortCode, FormAndStability) {
  // The class holds 24 letters and 8 digits, the 32 characters that a byte modulo 32 can pick.
  const std::regex form("VOMA-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}");
  // The empty id and ids of other shapes get a code too, since the function does not check its
  // input.
  for (const char* id : {"d0123456789abcdef", "", "p-me", "d1"}) {
    const std::string code = deviceShortCode(id);
    EXPECT_EQ(code.size(), 14u);
    EXPECT_TRUE(std::regex_match(code, form)) << code;
    EXPECT_EQ(code, deviceShortCode(id));
  }
  // The ids differ only in their last digit, yet the hash gives them different codes.
  EXPECT_NE(deviceShortCode("d0123456789abcdef"), deviceShortCode("d0123456789abcdee"));
  EXPECT_EQ(sampleCard().shortCode(), deviceShortCode("d0123456789abcdef"));
}

TEST(ShortCode, KnownValue) {
  // SHA-256("abc") begins ba 78 16 bf 8f 01 cf ea; modulo 32 that is 26 24 22 31
  // 15 1 15 10, which pick "42Y9" and "RBRL" from the alphabet.
  EXPECT_EQ(deviceShortCode("abc"), "VOMA-42Y9-RBRL");
}

CloudTicket sampleTicket() {
  return {"Home server", "https://sync.example.net:8443/base", "sha256:abcd", "tok-1", ""};
}

TEST(CloudTicketText, RoundTripsWithAndWithoutCloudId) {
  CloudTicket ticket = sampleTicket();
  EXPECT_EQ(parseCloudTicket(ticket.payload()), ticket);
  ticket.cloudId = "cloud_0123456789abcdef";
  const std::string payload = ticket.payload();
  // The id follows the ticket in a block of its own, opened by a marker line, which an empty
  // cloudId leaves out.
  EXPECT_NE(payload.find("\ncloud-id/1\ncloud_0123456789abcdef\n"), std::string::npos);
  EXPECT_EQ(parseCloudTicket(payload), ticket);
  // An empty token is an empty line inside the text; it must survive although blank lines around
  // the ticket are dropped.
  ticket.token = "";
  EXPECT_EQ(parseCloudTicket("\r\n\n" + ticket.payload() + "\r\n\n"), ticket);
}

// The sum covers `data` only; `tail` follows it as written, so a test can add a right, wrong or
// incomplete id block.
std::string ticketText(const std::vector<std::string>& data, const std::vector<std::string>& tail = {}) {
  std::string text;
  for (const auto& line : data) text += line + "\n";
  text += pairingChecksum(data);
  for (const auto& line : tail) text += "\n" + line;
  return text;
}

TEST(CloudTicketText, ReadingRules) {
  // The last, empty entry is the token line, which has to be present even without a token.
  const std::vector<std::string> base{"voma-cloud/1", "Home", "https://h.example/x/", "pin", ""};
  const auto plain = parseCloudTicket(ticketText(base));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->url, "https://h.example/x");  // the checksum covers the address as written
  EXPECT_EQ(plain->token, "");

  // The second checksum covers the five ticket lines and the id, but not the "cloud-id/1" marker
  // between them.
  auto withId = base;
  withId.push_back("abcdefghijklmnop");
  const std::string goodSum = pairingChecksum(withId);
  EXPECT_EQ(parseCloudTicket(ticketText(base, {"cloud-id/1", "abcdefghijklmnop", goodSum}))->cloudId,
            "abcdefghijklmnop");
  // Once the marker is there, a wrong or missing second checksum refuses the whole ticket instead
  // of only dropping the id. Without the marker, the extra lines are ignored, as the case with
  // "something else" shows.
  EXPECT_FALSE(parseCloudTicket(ticketText(base, {"cloud-id/1", "abcdefghijklmnop", "00000000"})));
  EXPECT_FALSE(parseCloudTicket(ticketText(base, {"cloud-id/1", "abcdefghijklmnop"})));
  EXPECT_EQ(parseCloudTicket(ticketText(base, {"something else", "x", "y"}))->cloudId, "");

  // The checksum is right for this id, so the refusal comes from the form of the id itself.
  auto shortId = base;
  shortId.push_back("abc.def");
  EXPECT_FALSE(parseCloudTicket(ticketText(base, {"cloud-id/1", "abc.def", pairingChecksum(shortId)})));

  const std::vector<std::vector<std::string>> refused = {
      {"voma-cloud/1", "Home", "https://h.example", "", "tok"},         // no pin
      {"voma-cloud/1", "", "https://h.example", "pin", "tok"},          // no name
      {"voma-cloud/1", "Home", "http://h.example", "pin", "tok"},       // plain http
      {"voma-cloud/1", "Home", "https://user@h.example", "pin", "tok"}, // user info
      {"voma-cloud/1", "Home", "https://", "pin", "tok"},               // no host
      {"voma-cloud/1", "Home", "https://h example", "pin", "tok"},
  };
  for (const auto& data : refused) EXPECT_FALSE(parseCloudTicket(ticketText(data))) << data[2];
}

TEST(JoinTicketText, WritesFiveLinesAndChecksum) {
  // The address is trimmed and loses its trailing slash before it is written, and the checksum
  // covers that tidied form.
  const auto ticket = makeJoinTicket(" https://h.example/ ", "book-ab1cd-d0123456789abcdef", "AUTH1234", "pin");
  ASSERT_TRUE(ticket);
  const std::vector<std::string> lines{"voma-join/1", "https://h.example", "book-ab1cd-d0123456789abcdef",
                                       "AUTH1234", "pin"};
  EXPECT_EQ(ticket->payload(), "voma-join/1\nhttps://h.example\nbook-ab1cd-d0123456789abcdef\nAUTH1234\npin\n" +
                                   pairingChecksum(lines));
}

// Each call has one unusable part. A pin of white space counts as empty, and a book id with a path
// step or with 65 characters is refused.
TEST(JoinTicketText, RefusesUnsafeTickets) {
  EXPECT_FALSE(makeJoinTicket("https://h.example", "b1", "AUTH1234", ""));
  EXPECT_FALSE(makeJoinTicket("https://h.example", "b1", "AUTH1234", " \n "));
  EXPECT_FALSE(makeJoinTicket("http://h.example", "b1", "AUTH1234", "pin"));
  EXPECT_FALSE(makeJoinTicket("https://h.example", "../b1", "AUTH1234", "pin"));
  EXPECT_FALSE(makeJoinTicket("https://h.example", std::string(65, 'b'), "AUTH1234", "pin"));
  EXPECT_FALSE(makeJoinTicket("https://h.example", "b1", "", "pin"));
}

}  // namespace
}  // namespace voma
