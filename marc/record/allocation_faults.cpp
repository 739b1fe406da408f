// The global allocation functions of marc_tests, with failure on demand
// (allocation_faults.h). Every unaligned form is replaced, so that memory
// from any of them meets free().
#include "marc/record/allocation_faults.h"

#include <cstdlib>
#include <new>

namespace allocation_faults {

thread_local bool tAllocationsFail = false;
thread_local int tFailedAllocations = 0;
thread_local long tAllocations = 0;
thread_local long tFailFrom = -1;
thread_local bool tFailOnlyThatOne = false;

}  // namespace allocation_faults

namespace {

using namespace allocation_faults;

void* Allocate(std::size_t size) noexcept {
    // Every call is counted, failed ones too, so with tAllocations at 10 and k of 3 the harness
    // sets tFailFrom to 13, and the third call from then on sets the failing state. While
    // tFailFrom is -1 no count ever matches it.
    if (++tAllocations == tFailFrom) tAllocationsFail = true;
    if (tAllocationsFail) {
        ++tFailedAllocations;
        // With tFailOnlyThatOne set, the state clears after one failure, so only the numbered
        // allocation fails.
        if (tFailOnlyThatOne) tAllocationsFail = false;
        return nullptr;
    }
    // A size of zero asks for one byte, since malloc(0) may return null and would then look like
    // an injected failure.
    return std::malloc(size == 0 ? 1 : size);
}

// The throwing forms turn a null from Allocate into std::bad_alloc; the nothrow forms below pass
// the null on.
void* AllocateOrThrow(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
// Every form of new takes its memory from malloc, so every delete form hands it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
