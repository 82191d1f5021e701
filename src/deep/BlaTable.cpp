#include "deep/BlaTable.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#if defined(__SANITIZE_THREAD__)
#include <thread>
#else
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#endif

namespace veltrin::deep {

namespace {

// A step z <- 2 Z z + dc is kept where |z| < 2^-53 |Z|, so its error z^2
// stays below the rounding of the exact step.
constexpr double kLog2Epsilon = -53;
constexpr int kMaxLevels = 19;  // steps of up to 2^18 iterations
// Only orbits up to 2^21 iterations get a table (about 2 entries of 128
// bytes per iteration); longer ones are taken one iteration at a time.
constexpr std::int64_t kMaxTableOrbit = std::int64_t{1} << 21;
constexpr double kLog2NegInf = -std::numeric_limits<double>::infinity();
// Entries per task: enough work to outweigh the scheduling. A level of a few
// pieces is built on the calling thread: waking the pool for it costs more
// (its workers spin a while after) than the level itself.
constexpr std::size_t kGrain = 4096;
constexpr std::size_t kParallelFrom = 16 * kGrain;

double Log2Sub(double a, double b) {
    if (b == kLog2NegInf) return a;
    if (!(b < a)) return kLog2NegInf;
    return a + std::log2(1 - std::exp2(b - a));
}

// f(begin, end) over [0, n) in pieces of kGrain, on every core. oneTBB's
// library is not built for ThreadSanitizer, which cannot see its hand-offs:
// a sanitizer build runs the pieces on plain threads, so that what is
// checked is the table's own sharing.
template <class F>
void ParallelFor(std::size_t n, F f) {
    if (n < kParallelFrom) {
        f(std::size_t{0}, n);
        return;
    }
#if defined(__SANITIZE_THREAD__)
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t b; (b = next.fetch_add(kGrain)) < n;) f(b, std::min(n, b + kGrain));
    };
    std::thread helper(work);
    work();
    helper.join();
#else
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, kGrain),
                      [&](const auto& range) { f(range.begin(), range.end()); });
#endif
}

template <class F, class G>
void Both(F f, G g) {
#if defined(__SANITIZE_THREAD__)
    std::thread other(g);
    f();
    other.join();
#else
    tbb::parallel_invoke(f, g);
#endif
}

void Finish(Bla& b) {
    b.r = RadiusOfLog2(b.lr);
    ToDouble(b.a, b.ax, b.ay);
    ToDouble(b.b, b.bx, b.by);
}

// Level 0 holds one step from each Z_m (m >= first); level k + 1 merges pairs
// of level k. Each entry depends only on the level below, so a level is
// built in parallel and the table is the same on any number of threads.
bool Build(const Orbit& o, bool julia, double log2DcMax, const std::atomic<bool>& cancel, BlaLevels& t) {
    const std::int64_t count = o.len - t.first;
    if (count <= 0 || o.len > kMaxTableOrbit) return true;
    std::vector<Bla> level(static_cast<std::size_t>(count));
    ParallelFor(level.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i != end; ++i) {
            const std::size_t m = static_cast<std::size_t>(t.first) + i;
            Bla& b = level[i];
            const CE z = o.fe.empty() ? FromDouble(o.x[m], o.y[m]) : o.fe[m];
            b.a = Scale2(z);
            b.b = julia ? CE{} : FromDouble(1, 0);
            b.l = 1;
            const double lz = Log2Abs(z);
            // Near an escape the point's own test decides: no step skips it.
            b.lr = lz > 1 ? kLog2NegInf : lz + kLog2Epsilon;
            Finish(b);
        }
    });
    t.levels.push_back(std::move(level));
    while (t.levels.back().size() > 1 && static_cast<int>(t.levels.size()) < kMaxLevels) {
        if (cancel.load(std::memory_order_relaxed)) return false;
        const std::vector<Bla>& below = t.levels.back();
        std::vector<Bla> up((below.size() + 1) / 2);
        ParallelFor(up.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t j = begin; j != end; ++j) {
                const Bla& x = below[2 * j];
                if (2 * j + 1 >= below.size()) {
                    up[j] = x;
                    continue;
                }
                const Bla& y = below[2 * j + 1];
                Bla& b = up[j];
                b.a = Mul(y.a, x.a);
                b.b = Add(Mul(y.a, x.b), y.b);
                b.l = x.l + y.l;
                const double grown = Log2Abs(x.b) + log2DcMax;
                b.lr = std::min(x.lr, Log2Sub(y.lr, grown) - Log2Abs(x.a));
                Finish(b);
            }
        });
        t.levels.push_back(std::move(up));
    }
    return true;
}

}  // namespace

std::int64_t BlaTable::Entries() const {
    std::int64_t n = 0;
    for (const BlaLevels* t : {&crit_, &centre_}) {
        for (const auto& level : t->levels) n += static_cast<std::int64_t>(level.size());
    }
    return n;
}

std::shared_ptr<const BlaTable> BuildBlaTable(const Reference& ref, double log2DcMax,
                                              const std::atomic<bool>& cancel) {
    const auto t0 = std::chrono::steady_clock::now();
    auto table = std::make_shared<BlaTable>();
    table->log2DcMax_ = log2DcMax;
    const bool julia = ref.Spec().julia;
    table->crit_.first = 1;  // Z_0 = 0: no step from there is linear
    table->centre_.first = 0;
    bool critOk = true, centreOk = true;
    const auto crit = [&] { critOk = Build(ref.Critical(), julia, log2DcMax, cancel, table->crit_); };
    const auto centre = [&] { centreOk = !julia || Build(ref.Centre(), true, log2DcMax, cancel, table->centre_); };
    if (julia) {
        Both(crit, centre);
    } else {
        crit();
    }
    if (!critOk || !centreOk || cancel.load()) return nullptr;
    table->seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return table;
}

}  // namespace veltrin::deep
