#pragma once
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

}  // namespace allocation_faults
