#pragma once
// Sets a flag for as long as the guard lives; the flag is cleared again when
// the guarded step ends, also by an exception.
#include "common/scope_exit.h"

namespace flag_guard_detail {
struct ClearFlag {
    bool& flag;
    void operator()() const { flag = false; }
};
}  // namespace flag_guard_detail

class FlagGuard : ScopeExit<flag_guard_detail::ClearFlag> {
public:
    explicit FlagGuard(bool& flag) : ScopeExit({flag}) { flag = true; }
};
