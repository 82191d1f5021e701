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
constexpr int kTopLevel = 18;  // steps of up to 2^18 iterations
constexpr double kLog2NegInf = -std::numeric_limits<double>::infinity();
// Exponents a step keeps in 32 bits; a step beyond them is never taken.
constexpr std::int64_t kExpBound = std::int64_t{1} << 30;
// Entries per task: enough work to outweigh the scheduling. A level of a few
// pieces is built on the calling thread: waking the pool for it costs more
// (its workers spin a while after) than the level itself.
constexpr std::size_t kGrain = 1024;
constexpr std::size_t kParallelFrom = 16;  // pieces

double Log2Sub(double a, double b) {
    if (b == kLog2NegInf) return a;
    if (!(b < a)) return kLog2NegInf;
    return a + std::log2(1 - std::exp2(b - a));
}

// f(begin, end) over [0, n) in pieces of `grain`, on every core. oneTBB's
// library is not built for ThreadSanitizer, which cannot see its hand-offs:
// a sanitizer build runs the pieces on plain threads, so that what is
// checked is the table's own sharing.
template <class F>
void ParallelFor(std::size_t n, std::size_t grain, F f) {
    if (n < kParallelFrom * grain) {
        f(std::size_t{0}, n);
        return;
    }
#if defined(__SANITIZE_THREAD__)
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t b; (b = next.fetch_add(grain)) < n;) f(b, std::min(n, b + grain));
    };
    std::thread helper(work);
    work();
    helper.join();
#else
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, grain),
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

// A step while the table is built, at full range.
struct Node {
    CE a, b;
    double lr = kLog2NegInf;  // log2 of the radius
    std::int64_t l = 0;
};

struct Builder {
    const Orbit& o;
    bool julia;
    double log2DcMax;
    std::int64_t first, count;

    Node Single(std::int64_t j) const {
        const std::size_t m = static_cast<std::size_t>(first + j);
        const CE z = o.fe.empty() ? FromDouble(o.x[m], o.y[m]) : o.fe[m];
        Node s;
        s.a = Scale2(z);
        s.b = julia ? CE{} : FromDouble(1, 0);
        s.l = 1;
        const double lz = Log2Abs(z);
        // Near an escape the point's own test decides: no step skips it.
        s.lr = lz > 1 ? kLog2NegInf : lz + kLog2Epsilon;
        return s;
    }

    // x, then y.
    Node Merge(const Node& x, const Node& y) const {
        Node b;
        b.a = Mul(y.a, x.a);
        b.b = Add(Mul(y.a, x.b), y.b);
        b.l = x.l + y.l;
        const double grown = Log2Abs(x.b) + log2DcMax;
        b.lr = std::min(x.lr, Log2Sub(y.lr, grown) - Log2Abs(x.a));
        return b;
    }

    // The step of level k from j (a multiple of 2^k), merged pairwise level
    // by level as the whole table would be: the last of a level that has no
    // partner goes up unchanged.
    Node Block(std::int64_t j, int k) const {
        if (k == 0) return Single(j);
        const Node left = Block(j, k - 1);
        const std::int64_t half = std::int64_t{1} << (k - 1);
        if (j + half >= count) return left;
        return Merge(left, Block(j + half, k - 1));
    }
};

bool Fits32(std::int64_t e) { return e > -kExpBound && e < kExpBound; }

BlaStep StepOf(const Node& n) {
    BlaStep s;
    s.l = static_cast<std::uint32_t>(n.l);
    const Radius r = RadiusOfLog2(n.lr);
    // A step whose numbers leave 32-bit exponents is so steep or so flat
    // that no difference is inside it in practice: it is never taken.
    const bool a0 = IsZero(n.a), b0 = IsZero(n.b);
    if (r.m == 0 || !Fits32(r.e) || (!a0 && !Fits32(n.a.e)) || (!b0 && !Fits32(n.b.e))) return s;
    s.rm = r.m;
    s.re = static_cast<std::int32_t>(r.e);
    s.rd = r.d;
    if (!a0) {
        s.ax = n.a.x;
        s.ay = n.a.y;
        s.ae = static_cast<std::int32_t>(n.a.e);
    }
    if (!b0) {
        s.bx = n.b.x;
        s.by = n.b.y;
        s.be = static_cast<std::int32_t>(n.b.e);
    }
    return s;
}

std::int64_t LevelSize(std::int64_t count, int k) { return (count + (std::int64_t{1} << k) - 1) >> k; }

int TopOf(std::int64_t count) {
    int top = 0;
    while (LevelSize(count, top) > 1 && top < kTopLevel) ++top;
    return top;
}

// The entries of levels lowest .. top.
std::int64_t EntriesFrom(std::int64_t count, int lowest, int top) {
    std::int64_t n = 0;
    for (int k = lowest; k <= top; ++k) n += LevelSize(count, k);
    return n;
}

// Each entry depends only on the orbit, so the table is the same on any
// number of threads.
bool Build(const Orbit& o, bool julia, double log2DcMax, std::int64_t maxBytes, const std::atomic<bool>& cancel,
           BlaLevels& t) {
    const std::int64_t count = o.len - t.first;
    if (count < 2) return true;
    const int top = TopOf(count);
    int lowest = 1;
    // The steps of every level kept, and while a level is made, the full
    // range nodes of the level below and of the one above.
    const auto bytes = [&](int k) {
        return EntriesFrom(count, k, top) * static_cast<std::int64_t>(sizeof(BlaStep)) +
               LevelSize(count, k) * static_cast<std::int64_t>(sizeof(Node)) * 3 / 2;
    };
    while (lowest <= top && bytes(lowest) > maxBytes) ++lowest;
    if (lowest > top) return true;
    t.lowest = lowest;
    const Builder b{o, julia, log2DcMax, t.first, count};
    // The lowest level from the orbit, the others pairwise from the one
    // below, kept at full range until the level above is made.
    std::vector<Node> below(static_cast<std::size_t>(LevelSize(count, lowest)));
    ParallelFor(below.size(), std::max<std::size_t>(1, kGrain >> lowest), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i != end; ++i) below[i] = b.Block(static_cast<std::int64_t>(i) << lowest, lowest);
    });
    for (int k = lowest;; ++k) {
        if (cancel.load(std::memory_order_relaxed)) return false;
        std::vector<BlaStep> level(below.size());
        ParallelFor(below.size(), kGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i != end; ++i) level[i] = StepOf(below[i]);
        });
        t.levels.push_back(std::move(level));
        if (k == top) break;
        std::vector<Node> up((below.size() + 1) / 2);
        ParallelFor(up.size(), kGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t j = begin; j != end; ++j) {
                up[j] = 2 * j + 1 < below.size() ? b.Merge(below[2 * j], below[2 * j + 1]) : below[2 * j];
            }
        });
        below = std::move(up);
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
                                              const std::atomic<bool>& cancel, std::int64_t maxBytes) {
    const auto t0 = std::chrono::steady_clock::now();
    auto table = std::make_shared<BlaTable>();
    table->log2DcMax_ = log2DcMax;
    const bool julia = ref.Req().julia;
    if (maxBytes < 0) {
        // What the orbits and their lane copy leave of the picture's memory;
        // nothing where they took their whole share.
        maxBytes = ref.EndedAtShare() ? 0 : std::max<std::int64_t>(0, ref.Req().maxBytes - ref.Bytes());
    }
    table->crit_.first = 1;  // Z_0 = 0: no step from there is linear
    table->centre_.first = 0;
    // The two orbits share the room in proportion to their lengths.
    const double critLen = static_cast<double>(ref.Critical().len);
    const double share = julia ? critLen / std::max(1.0, critLen + static_cast<double>(ref.Centre().len)) : 1.0;
    const auto critBytes = static_cast<std::int64_t>(static_cast<double>(maxBytes) * share);
    bool critOk = true, centreOk = true;
    const auto crit = [&] { critOk = Build(ref.Critical(), julia, log2DcMax, critBytes, cancel, table->crit_); };
    const auto centre = [&] {
        centreOk = !julia || Build(ref.Centre(), true, log2DcMax, maxBytes - critBytes, cancel, table->centre_);
    };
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
