/*
 * Computes SHA-256 with nettle, in pieces through the class or in one call through Sha256Of, and
 * writes a digest as lowercase hex.
 */
#pragma once

#include <nettle/sha2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace veltrin::video {

using Digest = std::array<std::uint8_t, SHA256_DIGEST_SIZE>;

class Sha256 {
public:
    Sha256() { sha256_init(&ctx_); }
    void Update(const void* data, std::size_t n) {
        sha256_update(&ctx_, n, static_cast<const std::uint8_t*>(data));
    }
    // sha256_digest also resets the context, so the object can start a new message afterwards.
    Digest Finish() {
        Digest d{};
        sha256_digest(&ctx_, d.size(), d.data());
        return d;
    }

private:
    sha256_ctx ctx_;
};

inline Digest Sha256Of(const void* data, std::size_t n) {
    Sha256 h;
    h.Update(data, n);
    return h.Finish();
}

inline std::string Hex(const Digest& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (const std::uint8_t b : d) {
        // High half first: the byte 10 becomes 0a, and 32 bytes become 64 characters.
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

}  // namespace veltrin::video
