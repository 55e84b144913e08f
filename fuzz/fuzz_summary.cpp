// Reads a database whose summary file is damaged by the input: statistics
// over an interval must equal those of the same records without a summary,
// and no column of an envelope may show more than the records hold. The
// first byte chooses: bit 0 a fifo in place of the summary file, bit 1 a
// folder; the next four the interval; the rest are patches of the file.
#include <cmath>

#include "dvrdb_fixture.h"
#include "ranges.h"

namespace {

bool Same(const dvrdb::Stats& a, const dvrdb::Stats& b) {
    if (a.count != b.count) return false;
    if (a.count == 0) return true;
    return a.min == b.min && a.max == b.max && a.minSlot == b.minSlot && a.maxSlot == b.maxSlot &&
           a.exactSum == b.exactSum && std::fabs(a.sum - b.sum) <= 1e-9 * std::fabs(b.sum) + 1e-9;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = fuzzdb::SummaryFolder();
    static const std::string work = [] {
        const std::string w = root + "-work";
        std::system(("rm -rf '" + w + "' && cp -r '" + root + "/db' '" + w + "'").c_str());
        return w;
    }();
    if (size < 5) return 0;
    const std::string sum = work + "/Arh1_12.sum";
    unlink(sum.c_str());
    rmdir(sum.c_str());
    if (data[0] & 1) fuzzdb::MakeFifo(sum);
    else if (data[0] & 2) mkdir(sum.c_str(), 0755);
    else fuzzdb::Patch(root + "/db/Arh1_12.sum", sum, data + 5, size - 5);

    const int64_t from = fuzzdb::kStart - 60000 + (data[1] << 8 | data[2]) * 200LL;
    const int64_t to = from + (data[3] << 8 | data[4]) * 220LL;
    std::shared_ptr<dvrdb::Database> damaged = dvrdb::Database::Open(work);
    std::shared_ptr<dvrdb::Database> plain = dvrdb::Database::Open(root + "/plain");
    if (!damaged || !plain) return 0;
    std::vector<dvrdb::RangeParam> params = {dvrdb::FindRangeParam(*damaged, "N"), dvrdb::FindRangeParam(*damaged, "F")};
    std::vector<dvrdb::Stats> got, want;
    int64_t gotPeriods = 0, wantPeriods = 0;
    dvrdb::RangeStats(*damaged, from, to, params, got, gotPeriods);
    dvrdb::RangeStats(*plain, from, to, params, want, wantPeriods);
    if (gotPeriods != wantPeriods || !Same(got[0], want[0]) || !Same(got[1], want[1])) std::abort();

    constexpr int kColumns = 64;
    std::vector<int64_t> edges;
    for (int c = 0; c <= kColumns; ++c) edges.push_back(from + (to - from) * c / kColumns);
    std::vector<double> lo(2 * kColumns), hi(2 * kColumns), exactLo(2 * kColumns), exactHi(2 * kColumns);
    dvrdb::Envelope(*damaged, edges, params, lo.data(), hi.data());
    dvrdb::Envelope(*plain, edges, params, exactLo.data(), exactHi.data());
    for (size_t i = 0; i < lo.size(); ++i) {
        if (std::isnan(lo[i])) continue;
        if (!(exactLo[i] <= lo[i] && lo[i] <= hi[i] && hi[i] <= exactHi[i])) std::abort();
    }
    return 0;
}
