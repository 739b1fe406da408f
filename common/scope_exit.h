#pragma once
// Runs an action when the guarded step ends, however it ends (a return or an
// exception): the one guard that puts back a flag, a setting or any other
// state. The action must not throw; one that may catches inside itself.
// Release() leaves the state as the step made it.
#include <utility>

template <class Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit() {
        if (armed_) action_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    void Release() { armed_ = false; }

private:
    Action action_;
    bool armed_ = true;
};
