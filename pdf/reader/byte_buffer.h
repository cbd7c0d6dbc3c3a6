// Storage for decoded data whose size is learnt only at the end of decoding: output written into
// anonymous pages that grow where they stand, so that no byte written is moved and pages never
// written cost no memory, and held by the reader as it was written.
#pragma once

#include <cstddef>
#include <string_view>

namespace dw {

// Bytes owned by one holder: a block on the heap of exactly their size, or the pages an output
// was decoded into (OutputPages). Move-only.
class ByteBuffer {
  public:
    ByteBuffer() noexcept = default;
    // A copy of `bytes`, on the heap.
    explicit ByteBuffer(std::string_view bytes);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() { Free(); }

    const char* data() const noexcept { return begin_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Bytes of storage held: the heap block, or the pages.
    std::size_t capacity() const noexcept { return held_; }
    std::string_view view() const noexcept { return {begin_, size_}; }
    operator std::string_view() const noexcept { return view(); }
    // Leaves the first `n` bytes (at most all) out of the contents; their storage is held
    // until the buffer goes, so nothing is copied.
    void RemovePrefix(std::size_t n) noexcept;

    friend bool operator==(const ByteBuffer& a, std::string_view b) noexcept {
        return a.view() == b;
    }

  private:
    friend class OutputPages;
    void Free() noexcept;

    char* store_ = nullptr;  // the heap block or the first page
    std::size_t held_ = 0;
    bool mapped_ = false;
    const char* begin_ = nullptr;
    std::size_t size_ = 0;
};

// Where a decoder writes an output of unknown size. Writing starts in the calling thread's
// workspace: pages at the start of address space the thread reserved, which open for writing
// as the output reaches them, so the output grows in place and its bytes are never moved. An
// output under kOwnPages bytes is copied to the heap at its size; a longer one keeps the pages
// it was written into, up to the page its last byte is on, and the workspace goes on after
// them. Pages of freed buffers are kept for reuse up to kSpareBound bytes in all; a workspace
// that starts where kept pages end takes them back, so decoding writes into pages already there
// instead of faulting fresh ones in, which costs about as much as decoding. The workspace is
// the thread's own; buffers may be freed on any thread.
class OutputPages {
  public:
    static constexpr std::size_t kWorkspace = std::size_t{1} << 20;
    static constexpr std::size_t kOwnPages = std::size_t{64} << 10;
    static constexpr std::size_t kSpareBound = std::size_t{32} << 20;

    // Takes the calling thread's workspace.
    OutputPages();
    OutputPages(const OutputPages&) = delete;
    OutputPages& operator=(const OutputPages&) = delete;
    // Gives the workspace back, after any output Finish handed over.
    ~OutputPages();

    char* data() const noexcept { return base_; }
    // Bytes that may be written from data().
    std::size_t room() const noexcept { return length_; }
    // Makes room for at least `need` bytes, keeping the first `used`; data() changes only where
    // the reserved address space runs out. False when the system has no memory to give.
    bool Grow(std::size_t used, std::size_t need);
    // The first `size` bytes as a buffer of their own; the workspace goes on after them.
    ByteBuffer Finish(std::size_t size);

  private:
    char* base_ = nullptr;
    std::size_t length_ = 0;    // readable and writable
    std::size_t reserved_ = 0;  // address space owned from base_, inaccessible beyond length_
    std::size_t written_ = 0;   // bytes from base_ that hold pages already (at least)
};

// Bytes of freed buffers' pages kept for reuse.
std::size_t SparePageBytes();
// Returns the kept pages, and the calling thread's workspace where it holds more than
// kWorkspace bytes of pages, to the system.
void ReleaseSparePages();

}  // namespace dw
