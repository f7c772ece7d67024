#pragma once
// A self-signed certificate for 127.0.0.1 made at run time (EC P-256), and its pin.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace voma::test {

struct LoopbackCertificate {
  std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, &X509_free};
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
  std::string pin;  // lower-case hex SHA-256 of the DER form
};

LoopbackCertificate makeLoopbackCertificate();

}  // namespace voma::test
