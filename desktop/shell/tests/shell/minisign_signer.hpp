#pragma once
// Test helper: makes minisign key files and signatures with a fresh key pair,
// in the base64-of-the-file form the update manifest and the bundle carry.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace tw::test {

inline std::string b64(const void* data, std::size_t size) {
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), static_cast<const unsigned char*>(data), size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}
inline std::string b64(const std::string& s) { return b64(s.data(), s.size()); }

struct MinisignKey {
  MinisignKey() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(pk.data(), sk.data());
    randombytes_buf(id.data(), id.size());
  }

  // base64 of the public-key file (two lines).
  std::string public_key_file() const {
    std::string raw = "Ed" + std::string(reinterpret_cast<const char*>(id.data()), 8) +
                      std::string(reinterpret_cast<const char*>(pk.data()), pk.size());
    return b64("untrusted comment: minisign public key test\n" + b64(raw) + "\n");
  }

  // base64 of a signature file over `data` (pre-hashed "ED" form by default)
  // with the trusted comment `trusted`.
  std::string sign(std::span<const std::uint8_t> data, bool prehash = true,
                   const std::string& trusted = "timestamp:1700000000\tfile:update") const {
    unsigned char sig[crypto_sign_BYTES];
    if (prehash) {
      unsigned char hash[crypto_generichash_BYTES_MAX];
      crypto_generichash(hash, sizeof hash, data.data(), data.size(), nullptr, 0);
      crypto_sign_detached(sig, nullptr, hash, sizeof hash, sk.data());
    } else {
      crypto_sign_detached(sig, nullptr, data.data(), data.size(), sk.data());
    }
    std::string line = std::string(prehash ? "ED" : "Ed") + std::string(reinterpret_cast<const char*>(id.data()), 8) +
                       std::string(reinterpret_cast<const char*>(sig), sizeof sig);
    std::string global_msg = std::string(reinterpret_cast<const char*>(sig), sizeof sig) + trusted;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_msg.data()), global_msg.size(),
                         sk.data());
    return b64("untrusted comment: signature from minisign secret key\n" + b64(line) + "\ntrusted comment: " + trusted +
               "\n" + b64(global, sizeof global) + "\n");
  }

  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
  std::array<unsigned char, 8> id{};
};

}  // namespace tw::test
