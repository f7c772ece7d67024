/*
 * Fixes the rules for sync server addresses and certificate pins, mainly through tables of inputs
 * whose failing entry is printed with the message. The address cases cover tidying, acceptance,
 * the label shown for a host and the local network test; the last case compares pins with a hash
 * computed on the spot.
 */
#include <gtest/gtest.h>

#include "domain/pairing/cloud_address.h"
#include "domain/common/sha256.h"

namespace voma {
namespace {

TEST(CloudAddress, Normalize) {
  const std::pair<const char*, const char*> cases[] = {
      {"  https:// /  ", "https:// "},  // only trailing "/" goes
      {"  https:/// ", "https://"},
      {"https://h.example///", "https://h.example"},
      {"https://h.example/a/", "https://h.example/a"},
      {"\t https://h.example \n", "https://h.example"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeCloudUrl(in), out) << in;
}

TEST(CloudAddress, Accepted) {
  for (const char* ok : {"https://h.example", "https://h.example:8443/x?y#z", "HTTPS://H.example",
                         "https://192.168.1.5", "https://[fd12::1]:8443"}) {
    EXPECT_TRUE(cloudAddressOk(ok)) << ok;
  }
  for (const char* bad : {"http://h.example", "https://", "https:h.example", "h.example", "https://h .example",
                          "https://h.example/a b", "https://h.example\u00a0", "https://u:p@h.example",
                          "https://h.example:99999", "https://h.example:8x", "https://[fd12::1", "ftp://h",
                          "https://h<x>.example", ""}) {
    EXPECT_FALSE(cloudAddressOk(bad)) << bad;
  }
}

// Port 443 is the https default and is left out, other ports stay; a text without a host comes
// back unchanged.
TEST(CloudAddress, HostLabel) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://h.example:443/base", "h.example"},
      {"https://h.example:8443", "h.example:8443"},
      {"https://H.Example", "h.example"},
      {"https://[fd12::1]:8443", "[fd12::1]:8443"},
      {"no url at all", "no url at all"},
      {"https://", "https://"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cloudHostLabel(in), out) << in;
}

TEST(CloudAddress, OneLine) {
  EXPECT_EQ(cloudLine(" a\r\n\r\nb\nc \n"), "a b c");
  EXPECT_EQ(cloudLine("\n\n"), "");
}

// The entries sit on range edges: 172.16 to 172.31 is private and 172.32 is not; fe80::/10 ends at
// febf, so fec0 is outside.
TEST(CloudAddress, LocalNetwork) {
  for (const char* lan : {"https://nas.local", "https://NAS.Local:8443", "https://x.home.arpa",
                          "https://192.168.1.5", "https://192.168.1.5:8443", "https://10.0.0.1",
                          "https://127.0.0.1", "https://169.254.3.4", "https://172.16.0.1",
                          "https://172.31.255.255", "https://[fd12::1]", "https://[::1]",
                          "https://[fe80::1%25eth0]", "https://[FEBF::1]", "https://[fc00:0:0:0:0:0:0:1]"}) {
    EXPECT_TRUE(cloudHostIsLan(lan)) << lan;
  }
  // A private prefix does not rescue a malformed address: eight groups plus "::", seven groups
  // without it, "::" twice, or a five-digit group.
  for (const char* wan : {"https://172.32.0.1", "https://local", "https://[2001:db8::1]",
                          "https://[fd12:1:2:3::4:5:6:7]", "https://[fd12:1:2:3:4:5:6]",
                          "https://[fd12::1::2]", "https://[::ffff:192.168.1.1]", "https://192.168.1",
                          "https://192.168.1.256", "https://192.168.01.1000", "https://h.example",
                          "https://[fec0::1]", "https://[fd123::1]", "not a url", "https://[::]"}) {
    EXPECT_FALSE(cloudHostIsLan(wan)) << wan;
  }
}

// The "sha256:" prefix is optional but must be in lower case, while the digits after it may be in
// upper case.
TEST(CloudAddress, CertificatePin) {
  const std::string der = "certificate bytes";
  const std::string hex = sha256Hex(der);
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(cloudCertPinOk(der, hex));
  EXPECT_TRUE(cloudCertPinOk(der, "sha256:" + hex));
  EXPECT_TRUE(cloudCertPinOk(der, "sha256:" + upper));
  EXPECT_FALSE(cloudCertPinOk(der, "SHA256:" + hex));
  EXPECT_FALSE(cloudCertPinOk(der, "sha256:"));
  EXPECT_FALSE(cloudCertPinOk(der, ""));
  // One digit short of the 64: a shortened hash must not pass as a matching beginning.
  EXPECT_FALSE(cloudCertPinOk(der, hex.substr(0, 63)));
  EXPECT_FALSE(cloudCertPinOk("other", hex));
}

}  // namespace
}  // namespace voma
