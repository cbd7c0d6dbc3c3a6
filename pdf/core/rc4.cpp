// RC4 as published: key schedule and keystream generation.
#include "pdf/core/rc4.h"

#include <bit>
#include <cstring>

#include "platform/error.h"

namespace dw {

// Starts from the identity permutation, the same state SetKey rebuilds before it mixes in a key.
Rc4Cipher::Rc4Cipher() {
    for (std::uint32_t k = 0; k < 256; ++k) s_[k] = k;
}

Rc4Cipher::Rc4Cipher(std::string_view key) {
    SetKey(key);
}

Rc4Cipher::~Rc4Cipher() {
    Wipe();
}

void Rc4Cipher::Wipe() noexcept {
    // Through a volatile pointer so that the stores are not dropped as dead.
    volatile std::uint32_t* p = s_;
    for (int k = 0; k < 256; ++k) p[k] = 0;
    volatile std::uint32_t* ij[2] = {&i_, &j_};
    *ij[0] = 0;
    *ij[1] = 0;
}

// An empty key is refused. The key bytes repeat over the 256 steps, so a 5-byte key supplies bytes
// 0 to 4 and starts again at step 5. Resetting i_ and j_ restarts the keystream after every
// SetKey.
void Rc4Cipher::SetKey(std::string_view key) {
    if (key.empty())
        throw platform::RunError(platform::kErrInvalidCall,
                                 platform::ErrorDescription(platform::kErrInvalidCall));
    for (std::uint32_t k = 0; k < 256; ++k) s_[k] = k;
    const auto* kb = reinterpret_cast<const unsigned char*>(key.data());
    const std::size_t len = key.size();
    std::uint32_t j = 0;
    std::size_t kpos = 0;
    for (std::uint32_t k = 0; k < 256; ++k) {
        const std::uint32_t t = s_[k];
        j = (j + t + kb[kpos]) & 255;
        if (++kpos == len) kpos = 0;
        s_[k] = s_[j];
        s_[j] = t;
    }
    i_ = j_ = 0;
}

// The position is carried in i_ and j_ across calls, so calls of 3 and then 5 bytes use the same
// keystream as one call of 8. Each input byte is read before its output byte is written, so in and
// out may be the same buffer.
void Rc4Cipher::Process(const unsigned char* in, unsigned char* out, std::size_t n) {
    std::uint32_t* s = s_;
    std::uint32_t i = i_, j = j_;
    std::uint32_t tx, ty;
#define RC4_NEXT(ks)    \
    i = (i + 1) & 255;  \
    tx = s[i];          \
    j = (j + tx) & 255; \
    ty = s[j];          \
    s[i] = ty;          \
    s[j] = tx;          \
    ks = s[(tx + ty) & 255]

    // On little-endian machines, byte k of the word, at shift 8k, lines up with in[k] after
    // memcpy, so the order matches the byte loop. Elsewhere, all bytes go through that loop.
    if constexpr (std::endian::native == std::endian::little) {
        // Eight keystream bytes gathered into one word, XOR-ed with eight input bytes at once.
        while (n >= 8) {
            std::uint64_t ks = 0;
            std::uint32_t b;
            RC4_NEXT(b);
            ks |= b;
            RC4_NEXT(b);
            ks |= static_cast<std::uint64_t>(b) << 8;
            RC4_NEXT(b);
            ks |= static_cast<std::uint64_t>(b) << 16;
            RC4_NEXT(b);
            ks |= static_cast<std::uint64_t>(b) << 24;
            RC4_NEXT(b);
            ks |= static_cast<std::uint64_t>(b) << 32;
            RC4_NEXT(b);
            ks |= static_cast<std::uint64_t>(b) << 40;
            RC4_NEXT(b);
            ks |= static_cast<std::uint64_t>(b) << 48;
            RC4_NEXT(b);
            ks |= static_cast<std::uint64_t>(b) << 56;
            std::uint64_t w;
            std::memcpy(&w, in, 8);
            w ^= ks;
            std::memcpy(out, &w, 8);
            in += 8;
            out += 8;
            n -= 8;
        }
    }
    // Handles the fewer than 8 bytes left, or every byte when the block path is not compiled.
    while (n != 0) {
        std::uint32_t b;
        RC4_NEXT(b);
        *out++ = static_cast<unsigned char>(*in++ ^ b);
        --n;
    }
#undef RC4_NEXT
    i_ = i;
    j_ = j;
}

// Empty input returns an empty string without touching the cipher state.
std::string Rc4Cipher::Process(std::string_view data) {
    std::string out(data.size(), '\0');
    if (!data.empty())
        Process(reinterpret_cast<const unsigned char*>(data.data()),
                reinterpret_cast<unsigned char*>(out.data()), data.size());
    return out;
}

}  // namespace dw
