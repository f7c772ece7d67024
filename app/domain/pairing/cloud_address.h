#pragma once
// Rules about sync server addresses: which are accepted, how they are normalised,
// labelled and matched against a certificate pin, and which hosts are local.
#include <string>
#include <string_view>

namespace voma {

// Trimmed, with trailing "/" removed while the text is longer than 8 characters.
std::string normalizeCloudUrl(std::string_view address);
// An https URL with a host, no user info and no white space anywhere.
bool cloudAddressOk(std::string_view address);
// The host, with ":port" when the port is not the scheme's default; the text
// itself when it is no URL or has no host.
std::string cloudHostLabel(std::string_view address);
// Every run of line breaks becomes one blank; the result is trimmed.
std::string cloudLine(std::string_view text);
// The host is a .local/.home.arpa name or a private, link-local or loopback address.
bool cloudHostIsLan(std::string_view address);
// The certificate's SHA-256 (lower-case hex) equals the pin, which may carry the
// prefix "sha256:" and be written in either case. The only trust decision for a server.
bool cloudCertPinOk(std::string_view certificateDer, std::string_view pin);
// A pin as pins are compared: lower case, without the prefix "sha256:".
std::string normalizeCloudPin(std::string_view pin);

}  // namespace voma
