// Any bytes as a certificate and its issuer go through the DER check without harm.
#include <certman.h>
#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte splits the input into the certificate and its issuer.
    if (size < 2) return 0;
    size_t split = 1 + (data[0] * (size - 1)) / 256;
    const unsigned char* cert = data + 1;
    long certSize = static_cast<long>(split - 1);
    const unsigned char* issuer = data + split;
    long issuerSize = static_cast<long>(size - split);
    CertmanCheckCertValidity(issuer, issuerSize, cert, certSize, data[0] & 1);
    return 0;
}
