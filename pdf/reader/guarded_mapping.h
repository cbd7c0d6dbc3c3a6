// A read-only mapping of a file whose faults are an answer, not a signal. Touching a mapped page
// that the file no longer holds (another process cut it) or that cannot be read (an I/O error)
// raises SIGBUS; for addresses inside a live GuardedMapping a process-wide handler maps zero pages
// over the rest of that mapping, so the touch is retried and reads zeros, and marks the mapping
// faulted for its owner to see. Every other SIGBUS goes to the action installed before ours.
#pragma once

#include <cstddef>
#include <string_view>

namespace dw {

class GuardedMapping {
  public:
    // Live mappings at once in the process; Map refuses more.
    static constexpr int kSlots = 64;

    GuardedMapping() = default;
    GuardedMapping(GuardedMapping&& other) noexcept;
    GuardedMapping& operator=(GuardedMapping&& other) noexcept;
    GuardedMapping(const GuardedMapping&) = delete;
    GuardedMapping& operator=(const GuardedMapping&) = delete;
    ~GuardedMapping() { Unmap(); }

    // Maps the first `size` bytes (at least one) of open file `fd` read-only. Empty when every
    // slot is taken or the system refuses the mapping: the caller reads the file instead.
    static GuardedMapping Map(int fd, std::size_t size);

    explicit operator bool() const { return slot_ >= 0; }
    std::string_view View() const { return {data_, size_}; }
    // Whether a touch of the mapping faulted since it was made. What was read from it since then
    // may hold zeros where the file had bytes.
    bool Faulted() const;
    void Unmap();

  private:
    int slot_ = -1;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace dw
