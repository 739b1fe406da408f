#pragma once
#include <new>

// Allocation failure for the tests: marc_tests replaces the global
// allocation functions (allocation_faults.cpp) with ones that count every
// allocation and fail while a test asks them to.
namespace allocation_faults {

// While set, every allocation fails; FailedAllocations counts them.
extern thread_local bool tAllocationsFail;
extern thread_local int tFailedAllocations;
// Every allocation is counted; the one numbered tFailFrom and all after it
// fail, or that one alone while tFailOnlyThatOne is set (the code that meets
// the failure then finds memory again).
extern thread_local long tAllocations;
extern thread_local long tFailFrom;
extern thread_local bool tFailOnlyThatOne;

// Runs the call with the allocation numbered k from now on failing, and
// every one after it; true when it raised std::bad_alloc.
template <class Call>
bool RaisesWithAllocationsFailingFrom(long k, Call&& call) {
    tFailFrom = tAllocations + k;
    bool bRaised = false;
    try {
        call();
    } catch (const std::bad_alloc&) {
        bRaised = true;
    }
    tAllocationsFail = false;
    tFailFrom = -1;
    return bRaised;
}

}  // namespace allocation_faults
