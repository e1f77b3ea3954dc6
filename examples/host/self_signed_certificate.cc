/*
 * Makes a P-256 key with a self-signed certificate in memory and writes the certificate out as
 * PEM. Make creates both, has the certificate filled in and signed, and hands them to the object,
 * whose destructor frees them. Helpers report failure as false, and the public methods turn that
 * into text from OpenSSL's error queue.
 */
#include "examples/host/self_signed_certificate.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <string_view>

#include "examples/host/atomic_file.h"

namespace host {
namespace {

constexpr long kValiditySeconds = 24 * 60 * 60;  // NOLINT(google-runtime-int)
constexpr char kCommonName[] = "Corvala example host endpoint";
// TLS clients match the host they connect to against these names, so an endpoint reached under
// another address would fail that check.
constexpr char kAltNames[] = "IP:127.0.0.1,DNS:localhost";

// Takes the oldest entry off OpenSSL's error queue for this thread; text too long for the buffer
// is cut short.
std::string OpenSslError(const char* what) {
  char text[256] = "";
  ERR_error_string_n(ERR_get_error(), text, sizeof(text));
  return std::string(what) + ": " + text;
}

bool AddExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is both issuer and subject, as it signs itself. The "hash" key identifier is
  // computed from the subject's public key, so the key must be set first.
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension =
      X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) return false;
  // The certificate stores its own copy, so the extension is freed whether or not adding
  // succeeded.
  const bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// A random positive 64-bit serial number.
bool SetRandomSerial(X509* certificate) {
  unsigned char bytes[8];
  if (RAND_bytes(bytes, sizeof(bytes)) != 1) return false;
  // Clearing the top bit, 0xff to 0x7f for example, keeps the DER form within eight bytes, with no
  // leading zero byte.
  bytes[0] &= 0x7f;
  BIGNUM* serial = BN_bin2bn(bytes, sizeof(bytes), nullptr);
  const bool set =
      serial != nullptr &&
      BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(certificate)) != nullptr;
  BN_free(serial);
  return set;
}

// The chain stops at the first failure, and its order matters: the issuer is copied from the name
// once that is filled in, and the signature comes last because it covers everything before it.
bool FillCertificate(X509* certificate, EVP_PKEY* key) {
  X509_NAME* name = X509_get_subject_name(certificate);
  // Version numbers start at zero, so 2 means X.509 v3, which extensions require. The start lies
  // 60 seconds in the past, which tolerates a client clock running slightly behind.
  return X509_set_version(certificate, 2) == 1 &&
         SetRandomSerial(certificate) &&
         X509_gmtime_adj(X509_getm_notBefore(certificate), -60) != nullptr &&
         X509_gmtime_adj(X509_getm_notAfter(certificate), kValiditySeconds) !=
             nullptr &&
         X509_NAME_add_entry_by_txt(
             name, "CN", MBSTRING_ASC,
             reinterpret_cast<const unsigned char*>(kCommonName), -1, -1,
             0) == 1 &&
         X509_set_issuer_name(certificate, name) == 1 &&
         X509_set_pubkey(certificate, key) == 1 &&
         AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE") &&
         AddExtension(certificate, NID_key_usage,
                      "critical,digitalSignature,keyCertSign") &&
         AddExtension(certificate, NID_ext_key_usage, "serverAuth") &&
         AddExtension(certificate, NID_subject_key_identifier, "hash") &&
         AddExtension(certificate, NID_subject_alt_name, kAltNames) &&
         X509_sign(certificate, key, EVP_sha256()) > 0;
}

}  // namespace

std::unique_ptr<SelfSignedCertificate> SelfSignedCertificate::Make(
    std::string* error) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (key == nullptr) {
    *error = OpenSslError("cannot make the endpoint's key");
    return nullptr;
  }
  X509* certificate = X509_new();
  if (certificate == nullptr || !FillCertificate(certificate, key)) {
    *error = OpenSslError("cannot make the endpoint's certificate");
    // X509_free ignores null, so this path also serves a failed X509_new.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return nullptr;
  }
  // The object owns the key and certificate from here on.
  return std::unique_ptr<SelfSignedCertificate>(
      new SelfSignedCertificate(key, certificate));
}

SelfSignedCertificate::~SelfSignedCertificate() {
  X509_free(certificate_);
  EVP_PKEY_free(key_);
}

bool SelfSignedCertificate::WriteCertificatePem(const std::string& path,
                                                std::string* error) const {
  BIO* memory = BIO_new(BIO_s_mem());
  if (memory == nullptr || PEM_write_bio_X509(memory, certificate_) != 1) {
    BIO_free(memory);
    *error = OpenSslError(("cannot write " + path).c_str());
    return false;
  }
  char* pem = nullptr;
  // `pem` points into the BIO's own buffer, with no terminating NUL: the size is needed, and the
  // BIO may be freed only after the write.
  const long size =
      BIO_get_mem_data(memory, &pem);  // NOLINT(google-runtime-int)
  const bool written = WriteFileAtomically(
      path, std::string_view(pem, static_cast<size_t>(size)), 0600, error);
  BIO_free(memory);
  return written;
}

}  // namespace host
