#pragma once

#include <utility>

namespace veltrin::files {

// Runs a step when the scope ends, on every path out of it (a return, an
// exception): the undo of a flag, a count or a resource taken just before.
template <typename F>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() { f_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F f_;
};

}  // namespace veltrin::files
