// A TLS identity that the example host makes for itself: a fresh P-256 key
// and a self-signed certificate for 127.0.0.1 and localhost, valid for a
// day, with which its embedded endpoint serves HTTPS on loopback. The
// certificate, written out as PEM, is the one authority the host's uploads
// trust for it; the key never leaves memory.
//
//   std::string error;
//   std::unique_ptr<SelfSignedCertificate> identity =
//       SelfSignedCertificate::Make(&error);
//   identity->WriteCertificatePem("out/endpoint_ca.pem", &error);
//   httplib::SSLServer server(identity->certificate(), identity->key());
//
// Thread safety: immutable after Make; may be read from any thread.
#ifndef EXAMPLES_HOST_SELF_SIGNED_CERTIFICATE_H_
#define EXAMPLES_HOST_SELF_SIGNED_CERTIFICATE_H_

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace host {

class SelfSignedCertificate {
 public:
  // Returns a new identity, or null with `*error` set iff OpenSSL failed.
  static std::unique_ptr<SelfSignedCertificate> Make(std::string* error);

  SelfSignedCertificate(const SelfSignedCertificate&) = delete;
  SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;
  ~SelfSignedCertificate();

  // Writes the certificate (not the key) to `path` as PEM, readable by the
  // user only, through a temporary file and a rename. Returns false with
  // `*error` set to "cannot write <path>: <reason>" iff that failed; `path`
  // is then as it was.
  bool WriteCertificatePem(const std::string& path, std::string* error) const;

  // Owned by this object.
  X509* certificate() const { return certificate_; }
  EVP_PKEY* key() const { return key_; }

 private:
  SelfSignedCertificate(EVP_PKEY* key, X509* certificate)
      : key_(key), certificate_(certificate) {}

  EVP_PKEY* const key_;
  X509* const certificate_;
};

}  // namespace host

#endif  // EXAMPLES_HOST_SELF_SIGNED_CERTIFICATE_H_
