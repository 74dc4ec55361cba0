#pragma once
// Fault injection for the operations that reach outside the process (files, the queue database,
// the network, media). Each such call site asks Fail(op) first and, when told to, behaves as if
// the operation had failed with an I/O error. Nothing is armed in a normal run, where a call costs
// one relaxed atomic increment. Tests arm the Nth call of an operation to fail (once, or that
// call and every later one) and check that the code logs, goes on and loses nothing committed.
#include <cstdint>

namespace engine::fault {

enum class Op {
    FileOpen,      // creating or opening a file for writing or reading
    FileWrite,     // write(2) of file data
    FileSync,      // fsync(2) of a written file
    FileRename,    // rename(2) of a finished temporary file over its target
    SqliteStep,    // sqlite3_step of a statement of the analytics queue
    SqliteCommit,  // COMMIT of an analytics queue transaction
    CurlPerform,   // one web transfer (ends as a network error)
    MediaRead,     // reading one packet of a media file
    kCount,
};

// The operation's name, e.g. "FileWrite".
const char* Name(Op op);

// Counts this call of `op`; true when it must fail.
bool Fail(Op op);

// Arms `op`: its `n`th call from now (1-based) fails, and with `persistent` every call after it
// too. n == 0 disarms. Resets the operation's call count.
void FailNth(Op op, std::int64_t n, bool persistent = false);
// Calls of `op` since it was last armed or reset.
std::int64_t Calls(Op op);
// How many calls were failed since the last reset.
std::int64_t Injected(Op op);
// Disarms every operation and zeroes the counts.
void Reset();
// Disarms every operation, keeping the counts.
void Disarm();

}  // namespace engine::fault
