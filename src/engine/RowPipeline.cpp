#include "engine/RowPipeline.h"

#include "engine/Distance.h"

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <thread>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>
#include <chrono>
#include <cstring>

#include "engine/Mapping.h"
#include "engine/RowKernels.h"

namespace veltrin {

namespace {
// Beyond this many counts the picture is computed row by row on the calling
// thread instead of being held whole (no real picture comes near it).
constexpr long long kMaxBufferedCounts = 1LL << 24;
// Chunks per thread to aim for, so that slow rows do not leave cores idle.
constexpr int kChunksPerThread = 8;
// A chunk narrower than this costs more to hand out than to compute.
constexpr int kMinChunkCols = 32;
// Rows of counts and chunk edges are kept this many counts apart (one cache
// line), so threads writing neighbouring chunks never share a line.
constexpr int kLineCounts = 64 / sizeof(std::int16_t);
// Columns of a wide row with distances counted between two looks at a cancel.
constexpr int kDistancePieceCols = 16;
// How long the render loop spins on its row before it sleeps.
constexpr auto kSpinFor = std::chrono::microseconds(500);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits for the last chunks of a row without sleeping, for a while: they are
// in flight on other threads, and waking from a sleep costs more on a busy
// machine than the chunk itself. Returns whether the row is done.
bool SpinUntilDone(const std::atomic<int>& left) {
    const auto until = std::chrono::steady_clock::now() + kSpinFor;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (left.load(std::memory_order_acquire) == 0) return true;
            CpuRelax();
        }
        if (std::chrono::steady_clock::now() >= until) return false;
    }
}

// The workers of one run. oneTBB's library is not built for
// ThreadSanitizer, which then cannot see its hand-offs and reports every
// access of a worker as a race; a sanitizer build runs the same work on
// plain threads, so the pipeline's own synchronisation is what gets checked.
#if defined(__SANITIZE_THREAD__)
class Workers {
public:
    explicit Workers(int) {}
    template <class F>
    void Run(int n, bool, F f) {
        for (int w = 0; w < n; ++w) threads_.emplace_back(f);
    }
    void Wait() {
        for (auto& t : threads_) t.join();
        threads_.clear();
    }

private:
    std::vector<std::thread> threads_;
};
#else
// Two arenas, each with a slot kept for the calling thread (the window's),
// which then never waits for a slot to spawn or cancel: one of threads - 1
// workers for a run whose caller helps, one of `threads` workers for a deep
// or wide run, whose caller answers events while it waits. A worker more
// than a run has tasks for would only spin beside them. oneTBB keeps one
// thread fewer than the cores as workers unless told otherwise, so the
// process allows one more; once, never lowered, as the least of several such
// controls would win.
class Workers {
public:
    explicit Workers(int threads) : helped_(threads, 1), every_(threads + 1, 1) {
        static const tbb::global_control* const allowed = new tbb::global_control(
            tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(tbb::info::default_concurrency()) + 1);
        (void)allowed;
    }
    // everyThread: the caller does not help.
    template <class F>
    void Run(int n, bool everyThread, F f) {
        active_ = everyThread ? &every_ : &helped_;
        active_->execute([&] {
            for (int w = 0; w < n; ++w) group_.run(f);
        });
    }
    void Wait() {
        active_->execute([this] { group_.wait(); });
    }

private:
    tbb::task_arena helped_, every_;
    tbb::task_arena* active_ = &helped_;
    tbb::task_group group_;
};
#endif

}  // namespace

CountParams CountParams::Of(const EngineState& s, FractalKind kind) {
    CountParams p;
    static_cast<View&>(p) = View::Of(s, kind);
    p.resWidth = s.resWidth;
    p.resHeight = s.resHeight;
    return p;
}

bool CountParams::SameAs(const CountParams& o) const {
    return View::SameAs(o) && resWidth == o.resWidth && resHeight == o.resHeight &&
           (smoothRamp == nullptr) == (o.smoothRamp == nullptr);
}

double RowPipeline::PlaneY(const CountParams& p, int row) {
    return RowOf(p, p.resWidth, p.resHeight, static_cast<std::int16_t>(row)).planeY;
}

struct RowPipeline::Impl {
    // A row's chunks left to compute, alone on its cache line.
    struct alignas(64) RowLeft {
        std::atomic<int> left{0};
    };
    struct AlignedFree {
        void operator()(std::int16_t* p) const { ::operator delete[](p, std::align_val_t{64}); }
        void operator()(std::uint32_t* p) const { ::operator delete[](p, std::align_val_t{64}); }
    };

    int threads = 1;
    bool inlineMode = true;  // compute on the calling thread, no workers
    std::unique_ptr<Workers> workers;
    bool running = false;
    bool started = false;

    CountParams params{};
    int firstRow = 0, lastRow = -1;
    int width = 0;     // counts per row: columns 1 .. resWidth - 1
    int stride = 0;    // counts from one row to the next: width rounded up to a line
    int parts = 1;     // chunks per row
    int partCols = 0;  // columns per chunk
    int numChunks = 0;
    std::unique_ptr<std::int16_t[], AlignedFree> counts;
    std::size_t countsSize = 0;
    // Smooth Colors, in the layout of counts, when asked for, from this ramp.
    RampPalette ramp{};
    std::unique_ptr<std::uint32_t[], AlignedFree> colors;
    std::size_t colorsSize = 0;
    // With the smooth colours: the final |z|^2 they were made from, so the
    // loop can keep them (an automatic density recolours from them).
    std::vector<double> smoothMags;
    std::unique_ptr<RowLeft[]> remaining;  // chunks left per row
    std::size_t remainingSize = 0;
    std::atomic<int> nextChunk{0};
    std::atomic<bool> cancel{false};
    int inlineRow = -1;  // row held in counts when computing inline

    // A deep run: its picture, 32-bit counts and, for Smooth Colors, mu - n
    // (the smooth channel), in the layout of counts.
    std::shared_ptr<const DeepPicture> deep;
    bool deepMagnitudes = false;
    std::vector<std::int32_t> deepCounts;
    std::vector<double> deepMags;
    // Distance mode: the estimates in pixels too (with the magnitudes).
    bool nextDistances = false, deepDistances = false;
    std::vector<double> deepDist;
    std::shared_ptr<const DeepPicture> kept;
    deep::ReferenceCache references;
    // A wide run: params' view in 32-bit counts, into the deep run's buffers.
    bool wide = false;

    void Reserve(std::size_t n) {
        if (deep || wide) {
            if (deepCounts.size() < n) deepCounts.resize(n);
            if (deepMagnitudes && deepMags.size() < n) deepMags.resize(n);
            if (deepDistances && deepDist.size() < n) deepDist.resize(n);
            return;
        }
        if (countsSize >= n) return;
        counts.reset(static_cast<std::int16_t*>(::operator new[](n * sizeof(std::int16_t), std::align_val_t{64})));
        countsSize = n;
    }
    void ReserveColors(std::size_t n) {
        if (colorsSize >= n) return;
        colors.reset(static_cast<std::uint32_t*>(::operator new[](n * sizeof(std::uint32_t), std::align_val_t{64})));
        colorsSize = n;
        smoothMags.resize(n);
    }

    // The deep buffers hold the smooth channel (mu - n), not |z|^2.
    void ToSmooth(std::size_t at, std::size_t n) {
        for (std::size_t i = at; i < at + n; ++i) deepMags[i] = deep::SmoothFraction(deepCounts[i], deepMags[i]);
    }

    // Counts of columns c0 .. c1 - 1 of a row into counts[at ..], and their
    // smooth colours into colors[at ..] when the run has them: the colouring
    // costs a logarithm per pixel, so it is spread over the workers too.
    void ComputeRow(int row, int c0, int c1, std::size_t at) {
        if (deep && deepDistances) {
            DeepDistanceRow(*deep, row, c0, c1, deepCounts.data() + at, deepMags.data() + at, deepDist.data() + at,
                            &cancel);
            ToSmooth(at, static_cast<std::size_t>(c1 - c0));
            return;
        }
        if (deep) {
            // A long deep row stops when the run is cancelled.
            deep::Channels out;
            out.count = deepCounts.data() + at;
            out.smooth = deepMagnitudes ? deepMags.data() + at : nullptr;
            deep->CountRow(row, c0, c1, out, nullptr, &cancel);
            return;
        }
        RowParams rp = RowOf(params, params.resWidth, params.resHeight, row);
        // The kernels look at a cancel every few thousand iterations of an
        // orbit, so even a limit of billions ends soon after one.
        rp.stop = &cancel;
        if (wide) {
            if (deepDistances) {
                // The scalar loop with the derivative looks at the flag every
                // 65536 iterations of a pixel; pieces keep the row's work apart.
                for (int c = c0; c < c1; c += kDistancePieceCols) {
                    if (cancel.load(std::memory_order_relaxed)) return;
                    const int e = std::min(c1, c + kDistancePieceCols);
                    const std::size_t to = at + static_cast<std::size_t>(c - c0);
                    DistanceRow(rp, c, e, (params.yMax - params.yMin) / (params.resHeight - 1), deepCounts.data() + to,
                                deepMags.data() + to, deepDist.data() + to);
                    ToSmooth(to, static_cast<std::size_t>(e - c));
                }
                return;
            }
            double* smooth = deepMagnitudes ? deepMags.data() + at : nullptr;
            CountRow(rp, c0, c1, deepCounts.data() + at, smooth);
            if (!smooth) return;
            // The smooth channel, as the deep run's.
            for (int i = 0; i < c1 - c0; ++i) smooth[i] = deep::SmoothFraction(deepCounts[at + i], smooth[i]);
            return;
        }
        if (!params.smoothRamp) {
            CountRow(rp, c0, c1, counts.get() + at);
            return;
        }
        double* magnitudes = smoothMags.data() + at;
        CountRow(rp, c0, c1, counts.get() + at, magnitudes);
        for (int i = 0; i < c1 - c0; ++i) {
            colors[at + i] = SmoothColor(ramp, counts[at + i], magnitudes[i], params.limit, params.smoothStyle);
        }
    }

    void Work() {
        while (!cancel.load(std::memory_order_relaxed)) {
            const int c = nextChunk.fetch_add(1, std::memory_order_relaxed);
            if (c >= numChunks) return;
            ComputeChunk(c);
        }
    }

    void ComputeChunk(int chunk) {
        const int r = chunk / parts;
        const int part = chunk % parts;
        const int c0 = 1 + part * partCols;
        const int c1 = std::min(width + 1, c0 + partCols);
        ComputeRow(firstRow + r, c0, c1, static_cast<std::size_t>(r) * stride + (c0 - 1));
        std::atomic<int>& left = remaining[static_cast<std::size_t>(r)].left;
        if (left.fetch_sub(1, std::memory_order_acq_rel) == 1) left.notify_all();
    }

    // While its row is not ready, the calling thread computes chunks too: the
    // next one is that row's or one just after it, so the row is late by at
    // most one chunk.
    bool TryHelp() {
        const int c = nextChunk.fetch_add(1, std::memory_order_relaxed);
        if (c >= numChunks) return false;
        ComputeChunk(c);
        return true;
    }
};

RowPipeline::RowPipeline(int threads) : impl_(std::make_unique<Impl>()) { SetThreads(threads); }

RowPipeline::~RowPipeline() { Cancel(); }

void RowPipeline::SetThreads(int threads) {
    Impl& m = *impl_;
    const int cores = tbb::info::default_concurrency();
    const int wanted = threads > 0 ? std::min(threads, cores) : cores;
    if (wanted == m.threads && (m.threads <= 1 || m.workers)) return;
    Cancel();
    m.threads = wanted;
    m.workers.reset();
    if (m.threads > 1) {
        m.workers = std::make_unique<Workers>(m.threads);
    }
}

int RowPipeline::Threads() const { return impl_->threads; }

void RowPipeline::Cancel() {
    Impl& m = *impl_;
    m.started = false;
    if (!m.running) return;
    m.cancel.store(true, std::memory_order_relaxed);
    m.workers->Wait();
    m.running = false;
}

bool RowPipeline::Covers(const CountParams& p, int row) const {
    const Impl& m = *impl_;
    if (!m.started || m.deep || m.wide || row < m.firstRow || row > m.lastRow) return false;
    CountParams asked = p;
    asked.smoothRamp = m.params.smoothRamp;
    if (!m.params.SameAs(asked)) return false;
    return !p.smoothRamp ||
           (m.params.smoothRamp && m.ramp == *p.smoothRamp && m.params.smoothStyle == p.smoothStyle);
}

void RowPipeline::Start(const CountParams& p, int firstRow, int lastRow) {
    Cancel();
    Impl& m = *impl_;
    m.deep.reset();
    m.wide = false;
    m.params = p;
    if (p.smoothRamp) {
        m.ramp = *p.smoothRamp;
        m.params.smoothRamp = &m.ramp;
    }
    StartRows(p.resWidth, firstRow, lastRow);
}

void RowPipeline::StartDeep(std::shared_ptr<const DeepPicture> pic, bool magnitudes, int firstRow, int lastRow) {
    Cancel();
    Impl& m = *impl_;
    m.params = CountParams{};
    m.wide = false;
    m.deep = std::move(pic);
    m.deepDistances = m.nextDistances;
    m.deepMagnitudes = magnitudes || m.deepDistances;
    StartRows(m.deep->Job().width, firstRow, lastRow);
}

bool RowPipeline::CoversDeep(const DeepPicture* pic, bool magnitudes, int row) const {
    const Impl& m = *impl_;
    return m.started && m.deep.get() == pic && pic && (m.deepMagnitudes || !magnitudes) && row >= m.firstRow &&
           row <= m.lastRow;
}

void RowPipeline::StartWide(const CountParams& p, bool magnitudes, int firstRow, int lastRow) {
    Cancel();
    Impl& m = *impl_;
    m.deep.reset();
    m.wide = true;
    m.params = p;
    m.params.smoothRamp = nullptr;
    m.deepDistances = m.nextDistances;
    m.deepMagnitudes = magnitudes || m.deepDistances;
    StartRows(p.resWidth, firstRow, lastRow);
}

bool RowPipeline::CoversWide(const CountParams& p, bool magnitudes, int row) const {
    const Impl& m = *impl_;
    if (!m.started || !m.wide || (magnitudes && !m.deepMagnitudes) || row < m.firstRow || row > m.lastRow)
        return false;
    CountParams asked = p;
    asked.smoothRamp = nullptr;
    return m.params.SameAs(asked);
}

std::shared_ptr<const DeepPicture>& RowPipeline::KeptDeep() { return impl_->kept; }

void RowPipeline::SetDistances(bool on) { impl_->nextDistances = on; }

bool RowPipeline::Distances() const { return impl_->started && impl_->deepDistances; }

const double* RowPipeline::DeepDistances(int row) const {
    const Impl& m = *impl_;
    if (!m.started || !m.deepDistances || row < m.firstRow || row > m.lastRow) return nullptr;
    if (m.inlineMode) return m.deepDist.data();
    return m.deepDist.data() + static_cast<std::size_t>(row - m.firstRow) * m.stride;
}
deep::ReferenceCache& RowPipeline::References() { return impl_->references; }

void RowPipeline::StartRows(int resWidth, int firstRow, int lastRow) {
    Impl& m = *impl_;
    const CountParams& p = m.params;
    m.firstRow = firstRow;
    m.lastRow = std::max(lastRow, firstRow - 1);
    m.width = std::max(0, resWidth - 1);
    m.stride = (m.width + kLineCounts - 1) / kLineCounts * kLineCounts;
    m.started = true;
    m.inlineRow = -1;
    // No worker runs now; rows counted inline look at the flag too.
    m.cancel.store(false, std::memory_order_relaxed);
    const int rows = m.lastRow - m.firstRow + 1;
    if (rows == 0) return;  // nothing to compute, no row covered
    m.inlineMode = m.threads <= 1 || static_cast<long long>(rows) * m.stride > kMaxBufferedCounts;
    if (m.inlineMode) {
        m.Reserve(static_cast<std::size_t>(m.width));
        if (p.smoothRamp) m.ReserveColors(static_cast<std::size_t>(m.width));
        return;
    }

    // Few rows: split them so that every thread still gets several chunks;
    // chunk edges fall on cache lines.
    const int wanted = (m.threads * kChunksPerThread + rows - 1) / rows;
    m.parts = std::clamp(wanted, 1, std::max(1, m.width / kMinChunkCols));
    m.partCols = (m.width + m.parts - 1) / m.parts;
    m.partCols = std::max(1, (m.partCols + kLineCounts - 1) / kLineCounts * kLineCounts);
    m.parts = std::max(1, (m.width + m.partCols - 1) / m.partCols);
    m.numChunks = rows * m.parts;

    m.Reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(m.stride));
    if (p.smoothRamp) m.ReserveColors(static_cast<std::size_t>(rows) * static_cast<std::size_t>(m.stride));
    if (m.remainingSize < static_cast<std::size_t>(rows)) {
        m.remaining = std::make_unique<Impl::RowLeft[]>(static_cast<std::size_t>(rows));
        m.remainingSize = static_cast<std::size_t>(rows);
    }
    for (int r = 0; r < rows; ++r) m.remaining[static_cast<std::size_t>(r)].left.store(m.parts, std::memory_order_relaxed);
    m.nextChunk.store(0, std::memory_order_relaxed);
    m.cancel.store(false, std::memory_order_relaxed);

    // The calling thread helps while it waits, so one thread fewer is started;
    // but not with a deep or wide run, whose window waits for its rows answering events.
    const bool everyThread = m.deep || m.wide;
    const int helpers = everyThread ? m.threads : m.threads - 1;
    m.workers->Run(std::min(helpers, m.numChunks), everyThread, [&m] { m.Work(); });
    m.running = true;
}

const std::int16_t* RowPipeline::Row(int row) {
    Impl& m = *impl_;
    if (m.deep || m.wide) return nullptr;
    const long long at = WaitFor(row);
    return at < 0 ? nullptr : m.counts.get() + at;
}

const std::int32_t* RowPipeline::DeepRow(int row) {
    Impl& m = *impl_;
    if (!m.deep && !m.wide) return nullptr;
    const long long at = WaitFor(row);
    return at < 0 ? nullptr : m.deepCounts.data() + at;
}

bool RowPipeline::DeepRowReady(int row) const {
    const Impl& m = *impl_;
    if (!m.started || (!m.deep && !m.wide) || m.inlineMode || row < m.firstRow || row > m.lastRow) return true;
    return m.remaining[static_cast<std::size_t>(row - m.firstRow)].left.load(std::memory_order_acquire) == 0;
}

const double* RowPipeline::DeepSmooth(int row) const {
    const Impl& m = *impl_;
    if (!m.started || (!m.deep && !m.wide) || !m.deepMagnitudes || row < m.firstRow || row > m.lastRow) return nullptr;
    if (m.inlineMode) return m.deepMags.data();
    return m.deepMags.data() + static_cast<std::size_t>(row - m.firstRow) * m.stride;
}

long long RowPipeline::WaitFor(int row) {
    Impl& m = *impl_;
    if (!m.started || row < m.firstRow || row > m.lastRow) return -1;
    if (m.inlineMode) {
        if (m.inlineRow != row) {
            m.ComputeRow(row, 1, m.width + 1, 0);
            m.inlineRow = row;
        }
        return 0;
    }
    const int r = row - m.firstRow;
    std::atomic<int>& left = m.remaining[static_cast<std::size_t>(r)].left;
    for (;;) {
        const int v = left.load(std::memory_order_acquire);
        if (v == 0) break;
        if (m.TryHelp()) continue;
        if (!SpinUntilDone(left)) left.wait(v, std::memory_order_acquire);
    }
    return static_cast<long long>(r) * m.stride;
}

const double* RowPipeline::SmoothMagnitudes(int row) const {
    const Impl& m = *impl_;
    if (!m.started || !m.params.smoothRamp || row < m.firstRow || row > m.lastRow) return nullptr;
    if (m.inlineMode) return m.smoothMags.data();
    return m.smoothMags.data() + static_cast<std::size_t>(row - m.firstRow) * m.stride;
}

const std::uint32_t* RowPipeline::SmoothColors(int row) const {
    const Impl& m = *impl_;
    if (!m.started || !m.params.smoothRamp || row < m.firstRow || row > m.lastRow) return nullptr;
    if (m.inlineMode) return m.colors.get();
    return m.colors.get() + static_cast<std::size_t>(row - m.firstRow) * m.stride;
}

}  // namespace veltrin
