#pragma once
// CancelSignal: a flag that another thread raises to abandon the socket
// waits of an exchange in progress. Waits look at it between short slices,
// so a raised signal ends a blocked exchange within one slice.

#include <atomic>

class CancelSignal {
public:
    // Safe to call from any thread.
    void Raise() { raised_.store(true); }
    void Reset() { raised_.store(false); }
    bool IsRaised() const { return raised_.load(); }

private:
    std::atomic<bool> raised_{false};
};
