// The pause before a retry after a deadlock or time-out (2010) or a busy
// lock: random, and growing with each retry from about 1 ms to about
// 100 ms, so that two processes that met each other do not meet again at
// once. Everything that retries (the transaction layer's own lock loops,
// the sequence file, the statement executor's transaction retry, tests and
// benchmarks) pauses through here.
#pragma once
#include <cstdint>

// The pause before retry number `retry` (0 for the first retry), in
// microseconds: drawn at random between half and all of
// min(1 ms * 2^retry, 100 ms). Each process draws its own numbers (a forked
// child does not repeat its parent's).
int64_t MURetryPauseMicros(int retry);
// Sleeps that pause.
void MURetryPause(int retry);
