// Secrets through OpenSSL's libcrypto: RAND_bytes, SHA-256 and CRYPTO_memcmp.
#include "secret.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace board {

namespace {

constexpr char HEX[] = "0123456789abcdef";

} // namespace

std::string new_secret() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("the cryptographic generator failed");
    // Sets the high half of the byte and keeps the low one: 0xab becomes 0x4b, so the third group
    // starts with 4.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40); // version 4
    // Just the top two bits are fixed: 0xff becomes 0xbf, and the fourth group starts with 8, 9, a
    // or b.
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80); // RFC 4122 variant
    std::string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += HEX[b[i] >> 4];
        s += HEX[b[i] & 15];
    }
    // A plain memset on a buffer about to go out of scope may be optimised away; this call is not.
    OPENSSL_cleanse(b, sizeof b);
    return s;
}

SecretHash hash_secret(std::string_view secret) {
    SecretHash h{};
    unsigned int len = 0;
    if (EVP_Digest(secret.data(), secret.size(), h.data(), &len, EVP_sha256(), nullptr) != 1 || len != h.size())
        throw std::runtime_error("SHA-256 failed");
    return h;
}

bool same_hash(const SecretHash& a, const SecretHash& b) { return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0; }

std::string to_hex(const SecretHash& hash) {
    std::string s;
    s.reserve(hash.size() * 2);
    for (unsigned char c : hash) {
        // High half first, the order in which RedisTickets::take decodes it.
        s += HEX[c >> 4];
        s += HEX[c & 15];
    }
    return s;
}

} // namespace board
