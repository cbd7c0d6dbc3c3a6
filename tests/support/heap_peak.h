// The most heap memory live at once while a piece of work runs. The program that uses it links
// heap_peak.cpp, which counts every allocation made through operator new.
#pragma once

#include <cstddef>

namespace testsupport {

// Bytes allocated through operator new and not yet freed.
std::size_t HeapLiveBytes();
// Bytes allocated through operator new since the program started, freed or not.
std::size_t HeapTakenBytes();
// The highest HeapLiveBytes since the last ResetHeapPeak.
std::size_t HeapPeakBytes();
void ResetHeapPeak();

// The peak above what was live when the object was made.
class HeapPeak {
  public:
    HeapPeak() : base_(HeapLiveBytes()) { ResetHeapPeak(); }
    std::size_t Bytes() const {
        const std::size_t peak = HeapPeakBytes();
        return peak > base_ ? peak - base_ : 0;
    }

  private:
    std::size_t base_;
};

}  // namespace testsupport
