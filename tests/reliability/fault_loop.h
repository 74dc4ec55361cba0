#pragma once
// The fault-injection loop: counts how often a scenario calls an outside operation, then runs the
// scenario once for every N up to that count with the Nth call failing (once, and from N on),
// handing each run to a check.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/fault.h"

namespace reliability {

struct FaultRun {
    engine::fault::Op op;
    std::int64_t n = 0;       // the failing call
    bool persistent = false;  // every call from n on fails
    std::string Name() const {
        return std::string(engine::fault::Name(op)) + " #" + std::to_string(n) +
               (persistent ? " onwards" : "");
    }
};

// Runs `scenario` unarmed to count the calls of `op`, then for every N and both kinds of fault.
// The scenario returns true when it completed its own checks. Returns how many runs were made.
inline int ForEveryFault(engine::fault::Op op,
                         const std::function<bool(const FaultRun&)>& scenario) {
    engine::fault::Reset();
    EXPECT_TRUE(scenario(FaultRun{op, 0, false})) << "the scenario fails without faults";
    const std::int64_t calls = engine::fault::Calls(op);
    EXPECT_GT(calls, 0) << engine::fault::Name(op) << " is never reached";
    int runs = 0;
    for (std::int64_t n = 1; n <= calls; ++n) {
        for (const bool persistent : {false, true}) {
            const FaultRun run{op, n, persistent};
            engine::fault::Reset();
            engine::fault::FailNth(op, n, persistent);
            const bool ok = scenario(run);
            engine::fault::Reset();
            ++runs;
            if (!ok) {
                ADD_FAILURE() << run.Name();
                return runs;
            }
        }
    }
    std::printf("[ faults   ] %s: %lld calls, %d runs\n", engine::fault::Name(op),
                static_cast<long long>(calls), runs);
    return runs;
}

}  // namespace reliability
