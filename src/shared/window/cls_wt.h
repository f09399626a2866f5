#pragma once

namespace vtr {

// A timed wait that keeps the thread's events running, so handlers may run
// during it. It ends when the time is up, never later than the event that
// follows it.
class clsWT {
public:
    void WAIT(int MilliSeconds);
};

} // namespace vtr
