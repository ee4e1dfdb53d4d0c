// Player secrets: drawn from the system's cryptographic generator, kept only as SHA-256 hashes.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace board {

using SecretHash = std::array<unsigned char, 32>;

// A fresh secret in the 8-4-4-4-12 hexadecimal form of a version-4 UUID (122 random bits).
// Throws std::runtime_error when the generator fails: a secret is never made up otherwise.
std::string new_secret();
SecretHash hash_secret(std::string_view secret);
// Takes the same time wherever the two differ, so timing tells nothing about a stored hash.
bool same_hash(const SecretHash& a, const SecretHash& b);
std::string to_hex(const SecretHash& hash);

} // namespace board
