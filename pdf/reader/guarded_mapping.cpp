// The mappings that SIGBUS may name, and the handler that answers for them. The handler reads the
// table below and nothing else: atomics only, no locks, no allocation, only system calls that are
// safe in a signal handler.
#include "pdf/reader/guarded_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

namespace dw {

namespace {

struct Slot {
    // First byte and end of the mapped pages; begin is 0 while the slot is free or being filled.
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> taken{false};
    std::atomic<bool> faulted{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

Slot slots[GuardedMapping::kSlots];
struct sigaction previous {};
std::uintptr_t pageSize = 4096;

// A SIGBUS that is not ours, handed to the action that was there before: the sanitizers' and the
// fuzzer's reports, or the default end of the process.
void PassOn(int signal, siginfo_t* info, void* context) {
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    const bool sent = info->si_code <= 0;  // by kill() or the like, not by a fault
    if (sent && previous.sa_handler == SIG_IGN) return;
    // The default action, also for an ignored fault, which the kernel never lets a process
    // ignore. A fault comes again when the handler returns; a sent signal is raised again.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    if (sent) ::raise(signal);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    if (info->si_code > 0) {
        const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
        for (Slot& slot : slots) {
            const std::uintptr_t begin = slot.begin.load();
            if (begin == 0 || at < begin) continue;
            const std::uintptr_t end = slot.end.load();
            // A slot refilled meanwhile would pair another mapping's end with this begin.
            if (slot.begin.load() != begin || at >= end) continue;
            // The rest of the mapping reads as zeros from the faulting page on; the touch is
            // retried when the handler returns. Where the system refuses even that, the fault
            // goes on as if it were not ours.
            const std::uintptr_t page = at & ~(pageSize - 1);
            if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
                break;
            slot.faulted.store(true);
            errno = savedErrno;
            return;
        }
    }
    errno = savedErrno;
    PassOn(signal, info, context);
}

bool InstallHandler() {
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page > 0) pageSize = static_cast<std::uintptr_t>(page);
        // The previous action is known before ours can run.
        if (::sigaction(SIGBUS, nullptr, &previous) != 0) return;
        struct sigaction ours {};
        ours.sa_sigaction = OnBusError;
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&ours.sa_mask);
        installed = ::sigaction(SIGBUS, &ours, nullptr) == 0;
    });
    return installed;
}

}  // namespace

GuardedMapping GuardedMapping::Map(int fd, std::size_t size) {
    GuardedMapping m;
    if (size == 0 || !InstallHandler()) return m;
    int slot = 0;
    for (bool free = false; slot < kSlots; ++slot, free = false)
        if (slots[slot].taken.compare_exchange_strong(free, true)) break;
    if (slot == kSlots) return m;
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
        slots[slot].taken.store(false);
        return m;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    slots[slot].faulted.store(false);
    slots[slot].end.store((begin + size + pageSize - 1) & ~(pageSize - 1));
    slots[slot].begin.store(begin);
    m.slot_ = slot;
    m.data_ = static_cast<const char*>(data);
    m.size_ = size;
    return m;
}

GuardedMapping::GuardedMapping(GuardedMapping&& other) noexcept
    : slot_(std::exchange(other.slot_, -1)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

GuardedMapping& GuardedMapping::operator=(GuardedMapping&& other) noexcept {
    if (this != &other) {
        Unmap();
        slot_ = std::exchange(other.slot_, -1);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool GuardedMapping::Faulted() const {
    return slot_ >= 0 && slots[slot_].faulted.load();
}

void GuardedMapping::Unmap() {
    if (slot_ < 0) return;
    Slot& slot = slots[slot_];
    // Forgotten by the handler before the addresses can serve another mapping.
    slot.begin.store(0);
    slot.end.store(0);
    ::munmap(const_cast<char*>(data_), size_);
    slot.faulted.store(false);
    slot.taken.store(false);
    slot_ = -1;
    data_ = nullptr;
    size_ = 0;
}

}  // namespace dw
