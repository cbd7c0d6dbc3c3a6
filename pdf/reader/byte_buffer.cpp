// Pages are anonymous private mappings: reserved as inaccessible address space, which costs no
// memory, and opened for writing as an output reaches them; a page costs memory once written.
// Pages are never moved to another address: besides the page tables the kernel then rewrites,
// a hypervisor that shadows them may take a fault on every moved page at its next use, as a
// fresh page costs.
#include "pdf/reader/byte_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace dw {

namespace {

// Address space reserved with a workspace: its output may grow this far in place.
constexpr std::size_t kReserve = std::size_t{1} << 30;

std::size_t PageSize() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t RoundUp(std::size_t n) {
    const std::size_t page = PageSize();
    return (n + page - 1) / page * page;
}

struct Region {
    char* base = nullptr;
    std::size_t length = 0;    // readable and writable
    std::size_t reserved = 0;  // owned from base; inaccessible beyond length
    std::size_t written = 0;   // bytes from base known to hold pages
};

void Unmap(const Region& r) {
    if (r.base && r.reserved > 0) ::munmap(r.base, r.reserved);
}

constexpr int kReadWrite = PROT_READ | PROT_WRITE;
constexpr int kAnonymous = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;

// Huge pages would make a page written cost two megabytes of memory, not its own.
void SmallPages(void* p, std::size_t n) {
    ::madvise(p, n, MADV_NOHUGEPAGE);
}

// `length` bytes (rounded up to pages) open for writing in `reserve` bytes of address space, or
// in only what they need where the address space cannot be had; no base when memory cannot.
Region Map(std::size_t length, std::size_t reserve) {
    length = RoundUp(length);
    reserve = RoundUp(std::max(reserve, length));
    void* p = ::mmap(nullptr, reserve, PROT_NONE, kAnonymous, -1, 0);
    if (p == MAP_FAILED && reserve > length) {
        reserve = length;
        p = ::mmap(nullptr, reserve, PROT_NONE, kAnonymous, -1, 0);
    }
    if (p == MAP_FAILED) return {};
    SmallPages(p, reserve);
    if (::mprotect(p, length, kReadWrite) != 0) {
        ::munmap(p, reserve);
        return {};
    }
    return {static_cast<char*>(p), length, reserve, 0};
}

// Opens `r` for writing up to `length` bytes (a whole number of pages) where it stands: within
// its reservation, or in the address space just after it where that is free.
bool Extend(Region& r, std::size_t length) {
    if (length <= r.length) return true;
    if (length > r.reserved) {
        char* const at = r.base + r.reserved;
        const std::size_t more = length - r.reserved;
        void* p = ::mmap(at, more, kReadWrite, kAnonymous | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == MAP_FAILED) return false;
        if (p != at) {  // a kernel that takes the address as a hint only
            ::munmap(p, more);
            return false;
        }
        SmallPages(p, more);
        if (r.reserved > r.length &&
            ::mprotect(r.base + r.length, r.reserved - r.length, kReadWrite) != 0) {
            ::munmap(p, more);
            return false;
        }
        r.reserved = r.length = length;
        return true;
    }
    if (::mprotect(r.base + r.length, length - r.length, kReadWrite) != 0) return false;
    r.length = length;
    return true;
}

// `a` ends, with no reserved address space after its pages, where `b` starts.
bool Adjacent(const Region& a, const Region& b) {
    return a.reserved == a.length && a.base + a.length == b.base;
}

// `a` and `b` as one region, where Adjacent(a, b).
Region Join(const Region& a, const Region& b) {
    return {a.base, a.length + b.length, a.length + b.reserved,
            a.written == a.length ? a.length + b.written : a.written};
}

// Pages of freed buffers, kept for reuse up to a bound (those at the lowest addresses go back to
// the system first), neighbours joined. A workspace that starts where kept pages end takes
// them back: outputs handed over from a workspace lie one after the other before it, so the
// pages of those freed since come back in one piece.
class Spare {
  public:
    void Give(const Region& r) {
        const std::lock_guard lock(mutex_);
        Keep(r);
    }

    // Joins the kept pages that end where `workspace` starts to its front.
    void JoinBefore(Region& workspace) {
        const std::lock_guard lock(mutex_);
        auto at = kept_.lower_bound(workspace.base);
        if (at == kept_.begin()) return;
        --at;
        if (!Adjacent(at->second, workspace)) return;
        workspace = Join(at->second, workspace);
        Drop(at);
    }

    // For a thread without a workspace: the kept region that holds the most pages among those
    // with address space enough for one, taken out; none where there is none.
    Region TakeWorkspace() {
        const std::lock_guard lock(mutex_);
        auto best = kept_.end();
        for (auto at = kept_.begin(); at != kept_.end(); ++at)
            if (at->second.reserved >= OutputPages::kWorkspace &&
                (best == kept_.end() || at->second.written > best->second.written))
                best = at;
        if (best == kept_.end()) return {};
        const Region r = best->second;
        Drop(best);
        return r;
    }

    // Read without the lock: whether anything is kept, as a hint.
    bool Holds() const { return held_.load(std::memory_order_relaxed) > 0; }

    std::size_t Bytes() {
        const std::lock_guard lock(mutex_);
        return bytes_;
    }

    void Release() {
        const std::lock_guard lock(mutex_);
        while (!kept_.empty()) {
            Unmap(kept_.begin()->second);
            Drop(kept_.begin());
        }
    }

  private:
    using Kept = std::map<char*, Region>;

    void Keep(Region r) {
        if (!r.base) return;
        if (r.written == 0 || r.length > OutputPages::kSpareBound) {
            Unmap(r);
            return;
        }
        auto next = kept_.lower_bound(r.base);
        if (next != kept_.begin()) {
            const auto before = std::prev(next);
            if (Adjacent(before->second, r)) {
                r = Join(before->second, r);
                Drop(before);
            }
        }
        if (next != kept_.end() && Adjacent(r, next->second)) {
            r = Join(r, next->second);
            Drop(next);
        }
        kept_.emplace(r.base, r);
        bytes_ += r.length;
        while (bytes_ > OutputPages::kSpareBound) {
            Unmap(kept_.begin()->second);
            Drop(kept_.begin());
        }
        held_.store(bytes_, std::memory_order_relaxed);
    }

    void Drop(Kept::iterator at) {
        bytes_ -= at->second.length;
        kept_.erase(at);
        held_.store(bytes_, std::memory_order_relaxed);
    }

    std::mutex mutex_;
    Kept kept_;
    std::size_t bytes_ = 0;
    std::atomic<std::size_t> held_{0};
};

// Never destroyed: buffers and threads may give pages back while the program ends.
Spare& TheSpare() {
    static Spare* const spare = new Spare;
    return *spare;
}

// The thread's workspace between uses; its pages are kept for reuse when the thread ends.
struct Workspace {
    Region region;
    ~Workspace() { TheSpare().Give(region); }
};
thread_local Workspace workspace;

}  // namespace

ByteBuffer::ByteBuffer(std::string_view bytes) {
    if (bytes.empty()) return;
    store_ = new char[bytes.size()];
    std::memcpy(store_, bytes.data(), bytes.size());
    held_ = size_ = bytes.size();
    begin_ = store_;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : store_(std::exchange(other.store_, nullptr)),
      held_(std::exchange(other.held_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      begin_(std::exchange(other.begin_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        Free();
        store_ = std::exchange(other.store_, nullptr);
        held_ = std::exchange(other.held_, 0);
        mapped_ = std::exchange(other.mapped_, false);
        begin_ = std::exchange(other.begin_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void ByteBuffer::RemovePrefix(std::size_t n) noexcept {
    n = std::min(n, size_);
    begin_ += n;
    size_ -= n;
}

void ByteBuffer::Free() noexcept {
    if (mapped_)
        TheSpare().Give({store_, held_, held_, held_});
    else
        delete[] store_;
    store_ = nullptr;
    begin_ = nullptr;
    held_ = size_ = 0;
    mapped_ = false;
}

OutputPages::OutputPages() {
    Region r = std::exchange(workspace.region, {});
    Spare& spare = TheSpare();
    if (spare.Holds()) {
        if (r.base)
            spare.JoinBefore(r);
        else
            r = spare.TakeWorkspace();
    }
    if (!r.base) r = Map(kWorkspace, kReserve);
    if (!r.base) throw std::bad_alloc();
    // Room for a workspace's worth opened at once; pages not written cost nothing.
    if (r.length < kWorkspace) Extend(r, std::min(RoundUp(kWorkspace), r.reserved));
    base_ = r.base;
    length_ = r.length;
    reserved_ = r.reserved;
    written_ = r.written;
}

OutputPages::~OutputPages() {
    if (!base_) return;
    const Region r{base_, length_, reserved_, written_};
    if (workspace.region.base)
        TheSpare().Give(r);
    else
        workspace.region = r;
}

bool OutputPages::Grow(std::size_t used, std::size_t need) {
    if (need <= length_) return true;
    written_ = std::max(written_, used);
    // Doubling keeps the number of steps small; pages not written cost nothing.
    const std::size_t least = RoundUp(need);
    std::size_t target = RoundUp(std::max(need, 2 * length_));
    if (target > reserved_ && least <= reserved_) target = reserved_;
    Region r{base_, length_, reserved_, written_};
    if (!Extend(r, target) && (target == least || !Extend(r, least))) {
        // The reserved address space ran out: the bytes so far move once, to pages that can
        // grow; the old ones are kept for reuse.
        Region fresh = Map(target, std::max(kReserve, 2 * target));
        if (!fresh.base) return false;
        std::memcpy(fresh.base, base_, used);
        fresh.written = used;
        TheSpare().Give(r);
        r = fresh;
    }
    base_ = r.base;
    length_ = r.length;
    reserved_ = r.reserved;
    written_ = r.written;
    return true;
}

ByteBuffer OutputPages::Finish(std::size_t size) {
    ByteBuffer out;
    written_ = std::max(written_, size);
    if (size < kOwnPages) {
        // Copied out: the pages stay the workspace's.
        if (size > 0) {
            out.store_ = new char[size];
            std::memcpy(out.store_, base_, size);
        }
        out.held_ = out.size_ = size;
        out.begin_ = out.store_;
        return out;
    }
    const std::size_t keep = RoundUp(size);
    out.store_ = base_;
    out.held_ = keep;
    out.mapped_ = true;
    out.begin_ = base_;
    out.size_ = size;
    // The workspace goes on after the output, in what is left of its address space; when
    // little is left, the thread reserves more at its next use.
    base_ += keep;
    length_ -= keep;
    reserved_ -= keep;
    written_ = written_ > keep ? written_ - keep : 0;
    if (reserved_ < kWorkspace) {
        Unmap({base_, length_, reserved_, written_});
        base_ = nullptr;
    }
    return out;
}

std::size_t SparePageBytes() {
    return TheSpare().Bytes();
}

void ReleaseSparePages() {
    TheSpare().Release();
    if (workspace.region.written > OutputPages::kWorkspace) {
        Unmap(workspace.region);
        workspace.region = {};
    }
}

}  // namespace dw
