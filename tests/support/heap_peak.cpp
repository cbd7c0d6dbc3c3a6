// Replaces the global operator new and delete to count live heap bytes (see heap_peak.h).
#include "heap_peak.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// live and peak count the usable sizes that malloc reports, which may exceed the sizes asked for;
// taken only ever grows.
std::atomic<std::size_t> live{0}, peak{0}, taken{0};

void* Take(std::size_t size) {
    // malloc(0) may return null, so a zero-size request asks for one byte and a null result always
    // means failure.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    // The usable size is counted rather than size, so that Give, which sees only the pointer,
    // subtracts exactly what was added here.
    const std::size_t usable = malloc_usable_size(p);
    taken.fetch_add(usable);
    const std::size_t now = live.fetch_add(usable) + usable;
    std::size_t seen = peak.load();
    // Raises peak to now unless it is already higher; a failed exchange reloads seen, so a higher
    // value stored by another thread ends the loop.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}

void Give(void* p) noexcept {
    if (!p) return;
    live.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

namespace testsupport {

std::size_t HeapLiveBytes() { return live.load(); }
std::size_t HeapTakenBytes() { return taken.load(); }
std::size_t HeapPeakBytes() { return peak.load(); }
// Restarts the peak at what is live now, not at zero.
void ResetHeapPeak() { peak.store(live.load()); }

}  // namespace testsupport

void* operator new(std::size_t size) { return Take(size); }
void* operator new[](std::size_t size) { return Take(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Take(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
    return operator new(size, t);
}
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
// The sized forms ignore the size; Give reads it from the pointer, as Take counted it.
void operator delete(void* p, std::size_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }
