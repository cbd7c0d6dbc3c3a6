// RC4 stream cipher. Knows nothing of the Docwright object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dw {

// One keyed RC4 keystream. A copy continues from the same point as its original, so a key
// schedule kept aside can be copied to restart the keystream without scheduling again. The
// permutation is wiped when the object goes.
class Rc4Cipher {
  public:
    // Not keyed: the identity permutation, for an object that SetKey fills later.
    Rc4Cipher();
    // Runs the key schedule (see SetKey).
    explicit Rc4Cipher(std::string_view key);
    Rc4Cipher(const Rc4Cipher&) = default;
    Rc4Cipher& operator=(const Rc4Cipher&) = default;
    ~Rc4Cipher();

    // The key schedule over the key's bytes; the keystream starts at its first byte. Bytes of a
    // key longer than 256 take no part. An empty key throws RunError(kErrInvalidCall).
    void SetKey(std::string_view key);

    // XORs n bytes with the keystream, continuing where the last call stopped. in and out may
    // be the same buffer.
    void Process(const unsigned char* in, unsigned char* out, std::size_t n);
    std::string Process(std::string_view data);

    // Overwrites the permutation and both indices with zeros (the object is then unusable
    // until SetKey).
    void Wipe() noexcept;

  private:
    // Words, not bytes: whole-register loads and stores keep the inner loop free of
    // partial-register merges.
    std::uint32_t s_[256];
    std::uint32_t i_ = 0, j_ = 0;
};

}  // namespace dw
