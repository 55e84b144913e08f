// The page cache's state of a benchmark's station, made known rather than
// left to what ran before: a month file a recorder has written stays in the
// small pieces it was written in; one read back from disk comes in (on
// file systems that keep large pieces) in pieces of up to 2 MiB, which the
// archive's mappings then map with one page-table entry each.
#pragma once

#include <string>

namespace benchsupport {

// Drops the files under root from the page cache, so that the run reads
// them from disk. With TRAKVUE_BENCH_PAGE_CACHE=written each file is
// instead written anew in 4 KiB writes (and renamed over the old one), so
// that it is held in 4 KiB pages, as the month a recorder writes is.
void SetPageCache(const std::string& root);
// Of the mappings of files under root in this process: MiB resident, and
// MiB of those mapped in 2 MiB pages; printed by the benchmark so that a
// figure states the state it was measured in.
void PrintHugeMapped(const std::string& root);

} // namespace benchsupport
