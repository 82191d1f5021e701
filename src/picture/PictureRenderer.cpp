#include "picture/PictureRenderer.h"

#include "engine/DeepRender.h"
#include "engine/Location.h"
#include "engine/ReferencePicture.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#include <condition_variable>
#include <thread>
#endif

#include "deep/CountPoints.h"
#include "deep/DeepMapping.h"
#include "engine/AutoStyle.h"
#include "engine/Distance.h"
#include "engine/Coloring.h"
#include "engine/View.h"
#include "engine/RowKernels.h"
#include "texts/Texts.h"

namespace veltrin::picture {

namespace {

// Pixels per band: small enough that many bands are in flight on every
// core, large enough that handing one over costs little.
constexpr long long kBandPixels = 1 << 16;
// Columns per piece of work inside a band, so a picture of very few, very
// wide rows still spreads over every core.
constexpr int kPieceColumns = 2048;
// Bytes all the bands in flight may take together, whatever the width.
constexpr long long kBandBudget = 128ll << 20;

// The 32-bit counts, magnitudes and distance estimates (in pixels) of
// columns colBegin .. colEnd - 1 of a row, each point moved by (dx, dy)
// pixels: from the deep engine when there is one, else by the scalar loops
// with the derivative, mapped as the row kernels map.
void CountWithDistances(const PictureParams& p, const DeepPicture* deep, int row, double dx, double dy, int colBegin,
                        int colEnd, std::int32_t* counts, double* magnitudes, double* distances,
                        const std::atomic<bool>* cancel) {
    if (deep) return DeepDistanceRow(*deep, row, colBegin, colEnd, counts, magnitudes, distances, cancel);
    RowParams rp = RowOf(p, p.width, p.height, row);
    if (dy != 0) rp.planeY = p.yMin + (row + dy) * (p.yMax - p.yMin) / (p.height - 1);
    rp.colShift = dx;
    rp.stop = cancel;
    DistanceRow(rp, colBegin, colEnd, (p.yMax - p.yMin) / (p.height - 1), counts, magnitudes, distances);
}

// The counts of columns colBegin .. colEnd - 1 of a row of a deep picture at
// sample (si, sk) of N x N: offsets RN53((col - (W - 1) / 2 + (si + 1/2) / N
// - 1/2) sx), rounded once, likewise in y.
void CountDeepSample(const DeepPicture& pic, const deep::Mapping& map, int row, int si, int sk, int N, int colBegin,
                     int colEnd, const deep::Channels& out, const std::atomic<bool>* cancel) {
    const DeepJob& job = pic.Job();
    thread_local std::vector<deep::Point> points;
    points.resize(static_cast<std::size_t>(std::max(0, colEnd - colBegin)));
    const deep::Rn53 oy = deep::SampleOffsetOf(map.s, row, job.height, sk, N);
    for (int col = colBegin; col < colEnd; ++col) {
        const deep::Rn53 ox = deep::SampleOffsetOf(map.sx, col, job.width, si, N);
        deep::Point& p = points[static_cast<std::size_t>(col - colBegin)];
        p.e = std::max(ox.e, oy.e);
        p.x = std::ldexp(ox.m, static_cast<int>(ox.e - p.e));
        p.y = std::ldexp(oy.m, static_cast<int>(oy.e - p.e));
        p.h = map.s;
    }
    // Points beyond the table's |dc| take no steps, so a sample past the
    // picture's edge is still counted exactly.
    CountPoints(pic.Ref(), pic.Table(), points, job.limit, out, nullptr, cancel);
}

struct Band {
    int index = -1;
    int firstRow = 0, rows = 0;  // picture rows, top down
    std::vector<std::int16_t> counts;
    std::vector<std::int32_t> wideCounts;  // for limits a 16-bit count cannot hold
    std::vector<double> magnitudes;  // final |z|^2, for the modes that colour by it
    std::vector<double> distances;   // distance estimates in pixels, in distance mode
    std::vector<std::uint32_t> colors;
    std::vector<std::uint8_t> pixels;
};

class Renderer {
public:
    Renderer(const PictureParams& p, RowSink& sink, const RenderOptions& o, std::shared_ptr<const DeepPicture> deep,
             std::shared_ptr<const KeptChannels> kept = nullptr)
        : p_(p), sink_(sink), o_(o), deep_(std::move(deep)), kept_(std::move(kept)) {
        if (deep_ && p.samples > 1) deep::MapOf(deep_->Job(), map_);
        palettes_ = PalettesOf(p);
        style_ = p.Style();
        mode_ = p.distance ? ColorMode::SmoothColors : p.mode;
        magnitudes_ = NeedsMagnitudes(mode_);
        wide_ = deep_ || kept_ || p.distance || p.limit > std::numeric_limits<std::int16_t>::max();
        rowsPerBand_ = static_cast<int>(std::clamp<long long>(kBandPixels / p.width, 1, p.height));
        bands_ = (p.height + rowsPerBand_ - 1) / rowsPerBand_;
        pieces_ = (p.width + kPieceColumns - 1) / kPieceColumns;
        bgr_ = sink.Bgr();
        bottomUp_ = sink.BottomUp();
    }

    RenderOutcome Run(int threads) {
        // Enough bands in flight to keep every core busy while the sink takes
        // the earliest, within the memory budget for very wide pictures.
        // counts, colours, RGB, magnitudes
        const int perPixel = (wide_ ? 11 : 9) + (magnitudes_ ? 8 : 0) + (p_.distance ? 8 : 0);
        const long long bandBytes = static_cast<long long>(rowsPerBand_) * p_.width * perPixel;
        const int live = static_cast<int>(std::clamp<long long>(kBandBudget / bandBytes, 2, std::max(4, 3 * threads)));
        pool_.resize(static_cast<std::size_t>(live));
        for (auto& b : pool_) b = std::make_unique<Band>();
        for (auto& b : pool_) free_.push_back(b.get());
#if defined(__SANITIZE_THREAD__)
        RunOnPlainThreads(std::min(threads, live));
#else
        tbb::parallel_pipeline(
            static_cast<std::size_t>(live),
            tbb::make_filter<void, Band*>(tbb::filter_mode::serial_in_order,
                                          [&](tbb::flow_control& fc) -> Band* {
                                              Band* b = Take();
                                              if (!b) fc.stop();
                                              return b;
                                          }) &
                tbb::make_filter<Band*, Band*>(tbb::filter_mode::parallel,
                                               [&](Band* b) {
                                                   Compute(*b);
                                                   return b;
                                               }) &
                tbb::make_filter<Band*, void>(tbb::filter_mode::serial_in_order, [&](Band* b) { Deliver(b); }));
#endif
        if (failure_ != static_cast<int>(RenderOutcome::Done)) return static_cast<RenderOutcome>(failure_.load());
        if (sinkFailed_) return RenderOutcome::SinkFailed;
        if (Cancelled() || done_ < p_.height) return RenderOutcome::Cancelled;
        return RenderOutcome::Done;
    }

private:
    bool Cancelled() const { return o_.cancel && o_.cancel->load(std::memory_order_relaxed); }
    bool Stopped() const { return sinkFailed_ || failure_ != static_cast<int>(RenderOutcome::Done) || Cancelled(); }

    // The next band in the sink's order, or none when all are out or the
    // render stops. Called by one thread at a time.
    Band* Take() {
        if (next_ >= bands_ || Stopped()) return nullptr;
        Band* b = nullptr;
        {
            std::lock_guard<std::mutex> lock(freeLock_);
            b = free_.back();
            free_.pop_back();
        }
        Assign(*b, next_++);
        return b;
    }

    // Hands a computed band to the sink; bands arrive here one at a time, in
    // the order Take gave them out.
    void Deliver(Band* b) {
        if (!Stopped()) {
            Guarded([&] {
                if (!sink_.Rows(b->firstRow, b->rows, b->pixels.data())) {
                    sinkFailed_ = true;
                } else {
                    done_ += b->rows;
                    if (o_.progress) o_.progress(done_);
                }
            });
        }
        // At most `live` bands are in flight, so Take always finds one free.
        Release(b);
    }

#if defined(__SANITIZE_THREAD__)
    // oneTBB's library is not built for ThreadSanitizer, which then cannot
    // see its hand-offs and reports every access of a worker as a race. In
    // that build the same three stages run on plain threads (as the row
    // pipeline's do), so what is checked is this renderer's own hand-offs:
    // each thread takes the next band, computes it, and waits for its turn at
    // the sink. The band of the earliest turn is always being computed, so
    // the waits end.
    void RunOnPlainThreads(int threads) {
        std::mutex takeLock, turnLock;
        std::condition_variable turn;
        int delivered = 0;
        auto work = [&] {
            for (;;) {
                Band* b = nullptr;
                {
                    std::lock_guard<std::mutex> lock(takeLock);
                    b = Take();
                }
                if (!b) return;
                Compute(*b);
                std::unique_lock<std::mutex> lock(turnLock);
                turn.wait(lock, [&] { return delivered == b->index; });
                Deliver(b);
                ++delivered;
                turn.notify_all();
            }
        };
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) workers.emplace_back(work);
        for (auto& w : workers) w.join();
    }
#endif

    void Assign(Band& b, int index) {
        b.index = index;
        // Bands go to the sink in its order; rows inside a band always run
        // top down in memory, reversed on the way out for a bottom-up sink.
        const int k = bottomUp_ ? bands_ - 1 - index : index;
        b.firstRow = k * rowsPerBand_;
        b.rows = std::min(rowsPerBand_, p_.height - b.firstRow);
    }

    void Release(Band* b) {
        std::lock_guard<std::mutex> lock(freeLock_);
        free_.push_back(b);
    }

    // Whatever a band's work throws stops the picture and becomes its
    // outcome: no exception leaves a worker (on plain threads it would end
    // the program), and the first one is the one reported.
    template <class F>
    void Guarded(F f) {
        try {
            f();
        } catch (const std::bad_alloc&) {
            Fail(RenderOutcome::OutOfMemory);
        } catch (...) {
            Fail(RenderOutcome::Failed);
        }
    }
    void Fail(RenderOutcome outcome) {
        int none = static_cast<int>(RenderOutcome::Done);
        failure_.compare_exchange_strong(none, static_cast<int>(outcome));
    }

    void Compute(Band& b) {
        Guarded([&] { ComputeBand(b); });
    }

    void ComputeBand(Band& b) {
        const std::size_t w = static_cast<std::size_t>(p_.width);
        const std::size_t n = w * static_cast<std::size_t>(b.rows);
        if (wide_) {
            b.wideCounts.resize(n);
        } else {
            b.counts.resize(n);
        }
        if (magnitudes_) b.magnitudes.resize(n);
        if (p_.distance) b.distances.resize(n);
        b.colors.resize(n);
        b.pixels.resize(n * 3);
        if (Stopped()) return;
        const int work = b.rows * pieces_;
        const auto pieces = [&](int begin, int end) {
            for (int i = begin; i != end; ++i) {
                if (Stopped()) return;
                const int rowInBand = i / pieces_;
                const int colBegin = (i % pieces_) * kPieceColumns;
                const int colEnd = std::min(p_.width, colBegin + kPieceColumns);
                ComputePiece(b, rowInBand, colBegin, colEnd);
            }
        };
#if defined(__SANITIZE_THREAD__)
        pieces(0, work);  // the bands are what runs in parallel there
#else
        tbb::parallel_for(tbb::blocked_range<int>(0, work, 1),
                          [&](const tbb::blocked_range<int>& r) { pieces(r.begin(), r.end()); });
#endif
    }

    void ComputePiece(Band& b, int rowInBand, int colBegin, int colEnd) {
        const int row = b.firstRow + rowInBand;
        // A bottom-up sink reads the band's rows in reverse.
        const int slot = bottomUp_ ? b.rows - 1 - rowInBand : rowInBand;
        const std::size_t at = static_cast<std::size_t>(slot) * static_cast<std::size_t>(p_.width) +
                               static_cast<std::size_t>(colBegin);
        const int n = colEnd - colBegin;
        std::uint8_t* out = b.pixels.data() + at * 3;
        const std::uint32_t* c = b.colors.data() + at;
        const int r0 = bgr_ ? 16 : 0, b0 = bgr_ ? 0 : 16;
        const int N = p_.samples;
        if (N <= 1) {
            ColorPiece(b, at, row, 0, 0, 1, colBegin, colEnd);
            for (int i = 0; i < n; ++i) {
                out[3 * i] = static_cast<std::uint8_t>(c[i] >> r0);
                out[3 * i + 1] = static_cast<std::uint8_t>(c[i] >> 8);
                out[3 * i + 2] = static_cast<std::uint8_t>(c[i] >> b0);
            }
            return;
        }
        // N x N samples on a fixed grid around the pixel's point, averaged in
        // linear light.
        thread_local std::vector<double> sum;
        sum.assign(static_cast<std::size_t>(n) * 3, 0.0);
        // The table itself, not a call per channel and sample.
        const std::array<double, 256>& linear = SrgbToLinearTable();
        for (int k = 0; k < N; ++k) {
            for (int i = 0; i < N; ++i) {
                ColorPiece(b, at, row, i, k, N, colBegin, colEnd);
                for (int j = 0; j < n; ++j) {
                    double* a = sum.data() + 3 * static_cast<std::size_t>(j);
                    a[0] += linear[c[j] & 0xff];
                    a[1] += linear[(c[j] >> 8) & 0xff];
                    a[2] += linear[(c[j] >> 16) & 0xff];
                }
            }
        }
        const double samples = static_cast<double>(N) * N;
        for (int j = 0; j < n; ++j) {
            const double* a = sum.data() + 3 * static_cast<std::size_t>(j);
            out[3 * j + (bgr_ ? 2 : 0)] = LinearToSrgb(a[0] / samples);
            out[3 * j + 1] = LinearToSrgb(a[1] / samples);
            out[3 * j + (bgr_ ? 0 : 2)] = LinearToSrgb(a[2] / samples);
        }
    }

    // Counts and colours of columns colBegin .. colEnd - 1 of a row into the
    // band at `at`, at sample (si, sk) of N x N around each pixel's point.
    void ColorPiece(Band& b, std::size_t at, int row, int si, int sk, int N, int colBegin, int colEnd) {
        const int n = colEnd - colBegin;
        const double dx = N > 1 ? SampleShift(si, N) : 0, dy = N > 1 ? SampleShift(sk, N) : 0;
        // The window's mapping, operation for operation.
        RowParams rp = RowOf(p_, p_.width, p_.height, row);
        if (dy != 0) rp.planeY = p_.yMin + (row + dy) * (p_.yMax - p_.yMin) / (p_.height - 1);
        rp.colShift = dx;
        rp.stop = o_.cancel;  // looked at every few thousand iterations of an orbit
        double* magnitudes = magnitudes_ ? b.magnitudes.data() + at : nullptr;
        std::uint32_t* colors = b.colors.data() + at;
        if (deep_ && (dx != 0 || dy != 0)) {
            // A sample of a deep view: its own points, counted over the picture's reference and table.
            std::int32_t* counts = b.wideCounts.data() + at;
            const std::int32_t limit = deep_->Job().limit;
            deep::Channels out;
            out.count = counts;
            if (p_.distance) {
                thread_local std::vector<double> deriv;
                deriv.resize(2 * static_cast<std::size_t>(n));
                out.magnitude = magnitudes;
                out.derivative = deriv.data();
                CountDeepSample(*deep_, map_, row, si, sk, N, colBegin, colEnd, out, o_.cancel);
                double* distances = b.distances.data() + at;
                for (int i = 0; i < n; ++i) {
                    const std::size_t k = 2 * static_cast<std::size_t>(i);
                    distances[i] = counts[i] < limit ? DistanceEstimate(magnitudes[i], deriv[k], deriv[k + 1], 1)
                                                     : std::numeric_limits<double>::quiet_NaN();
                }
                DistanceColorRow(palettes_.ramp, counts, magnitudes, distances, n, limit, style_, colors);
            } else {
                out.smooth = magnitudes;
                CountDeepSample(*deep_, map_, row, si, sk, N, colBegin, colEnd, out, o_.cancel);
                ColorChannels(palettes_, mode_, counts, magnitudes, n, limit, colors, style_);
            }
        } else if (kept_) {
            // Counted already, at the pixels' points.
            std::int32_t* counts = b.wideCounts.data() + at;
            const std::size_t from = static_cast<std::size_t>(row) * static_cast<std::size_t>(p_.width) +
                                     static_cast<std::size_t>(colBegin);
            const auto k = static_cast<std::ptrdiff_t>(from);
            std::copy(kept_->counts.begin() + k, kept_->counts.begin() + k + n, counts);
            std::copy(kept_->magnitudes.begin() + k, kept_->magnitudes.begin() + k + n, magnitudes);
            const std::int32_t limit = deep_ ? deep_->Job().limit : p_.limit;
            if (p_.distance) {
                DistanceColorRow(palettes_.ramp, counts, magnitudes, kept_->distances.data() + from, n, limit, style_,
                                 colors);
            } else {
                ColorRow(palettes_, mode_, counts, magnitudes, n, limit, colors, style_);
            }
        } else if (p_.distance) {
            std::int32_t* counts = b.wideCounts.data() + at;
            double* distances = b.distances.data() + at;
            CountWithDistances(p_, deep_.get(), row, dx, dy, colBegin, colEnd, counts, magnitudes, distances, o_.cancel);
            DistanceColorRow(palettes_.ramp, counts, magnitudes, distances, n, deep_ ? deep_->Job().limit : p_.limit,
                             style_, colors);
        } else if (deep_) {
            std::int32_t* counts = b.wideCounts.data() + at;
            // The smooth channel where the magnitudes would be.
            deep::Channels out;
            out.count = counts;
            out.smooth = magnitudes;
            deep_->CountRow(row, colBegin, colEnd, out, nullptr, o_.cancel);
            ColorChannels(palettes_, mode_, counts, magnitudes, n, deep_->Job().limit, colors, style_);
        } else if (wide_) {
            // The 16-bit counts of the window wherever they can hold the limit.
            std::int32_t* counts = b.wideCounts.data() + at;
            CountRow(rp, colBegin, colEnd, counts, magnitudes);
            ColorRow(palettes_, mode_, counts, magnitudes, n, p_.limit, colors, style_);
        } else {
            std::int16_t* counts = b.counts.data() + at;
            CountRow(rp, colBegin, colEnd, counts, magnitudes);
            ColorRow(palettes_, mode_, counts, magnitudes, n, static_cast<std::int16_t>(p_.limit), colors, style_);
        }
    }

    const PictureParams& p_;
    RowSink& sink_;
    const RenderOptions& o_;
    const std::shared_ptr<const DeepPicture> deep_;
    const std::shared_ptr<const KeptChannels> kept_;
    deep::Mapping map_;  // a deep view's spacings, for its samples
    Palettes palettes_{};
    SmoothStyle style_{};
    ColorMode mode_ = ColorMode::TrueColors;  // the colouring of the rows
    bool magnitudes_ = false;
    int rowsPerBand_ = 1, bands_ = 0, pieces_ = 1;
    bool bgr_ = false, bottomUp_ = false;
    bool wide_ = false;
    std::vector<std::unique_ptr<Band>> pool_;
    std::vector<Band*> free_;
    std::mutex freeLock_;
    std::atomic<bool> sinkFailed_{false};
    std::atomic<int> failure_{static_cast<int>(RenderOutcome::Done)};  // OutOfMemory or Failed once one is thrown
    int next_ = 0;  // the next band Take gives out
    long long done_ = 0;
};

}  // namespace

void ResolveDeep(PictureParams& p, RenderOptions& o) {
    static_cast<View&>(p) = Resolve(p, p.width, p.height);
    if (p.location) o.deep = DeepJobOf(p, p.kind, p.width, p.height, p.exact);
    else o.deep.reset();
}

namespace {
// Runs f on an arena of the options' threads (plain calls under
// ThreadSanitizer, which cannot see oneTBB's hand-offs).
template <typename F>
void InArena(const RenderOptions& options, F&& f) {
#if defined(__SANITIZE_THREAD__)
    const int threads =
        options.threads > 0 ? options.threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    f(threads);
#else
    // More threads than the machine runs at once gain nothing, and the thread
    // library would warn about them on the terminal.
    const int cores = tbb::this_task_arena::max_concurrency();
    const int threads = options.threads > 0 ? std::min(options.threads, cores) : cores;
    tbb::task_arena arena(threads);
    arena.execute([&] { f(threads); });
#endif
}
}  // namespace

AutoSettings SettleAuto(const PictureParams& p, const DeepPicture* deep, const RenderOptions& options,
                        KeptChannels* keep) {
    const int w = p.width;
    const std::size_t wide = static_cast<std::size_t>(w);
    const std::int32_t limit = deep ? deep->Job().limit : p.limit;
    // Only what the picture asks for: each histogram costs a logarithm or
    // two a pixel.
    const bool wantDensity = p.autoDensity && p.Smooth(), wantDepth = p.autoDepth && p.distance;
    Log2Histogram steps, distances;
    std::mutex lock;
    auto count = [&](int row, std::int32_t* counts, double* mags, double* de) {
        if (p.distance) CountWithDistances(p, deep, row, 0, 0, 0, w, counts, mags, de, options.cancel);
        else if (deep) deep->CountRow(row, 0, w, counts, mags, nullptr, options.cancel);
        else {
            RowParams rp = RowOf(p, w, p.height, row);
            rp.stop = options.cancel;
            CountRow(rp, 0, w, counts, mags);
        }
    };
    auto cancelled = [&] { return options.cancel && options.cancel->load(std::memory_order_relaxed); };
    // Blocks of rows, each taking the row above it too for its vertical
    // pairs: at least four rows a block, and enough blocks for every core.
    // The histograms hold integer counts, so the blocks' order changes
    // nothing.
    const int rowsPerBlock = [&] {
        const int threads = tbb::this_task_arena::max_concurrency();
        return std::clamp((p.height + 8 * threads - 1) / (8 * threads), 4, std::max(4, p.height));
    }();
    const int blocks = (p.height + rowsPerBlock - 1) / rowsPerBlock;
    // Adds rows first .. last - 1 to the histograms; row(r, ...) gives row
    // r's counts, magnitudes and distances.
    auto addBlock = [&](int k, auto&& row) {
        const int first = k * rowsPerBlock, last = std::min(p.height, first + rowsPerBlock);
        std::vector<double> t0(wantDensity ? wide : 0), above;
        Log2Histogram mine, mineDe;
        for (int r = wantDensity ? std::max(0, first - 1) : first; r < last; ++r) {
            if (cancelled()) return;
            const std::int32_t* counts;
            const double *mags, *de;
            row(r, counts, mags, de);
            if (wantDepth && r >= first)
                for (std::size_t i = 0; i < wide; ++i) mineDe.Add(std::min(de[i], 1.0));  // NaN inside: skipped
            if (!wantDensity) continue;
            TransferRow(p.transfer, counts, mags, w, limit, t0.data());
            if (r >= first) AddAdjacentSteps(mine, t0.data(), above.empty() ? nullptr : above.data(), w);
            above.swap(t0);
            t0.resize(wide);
        }
        std::lock_guard<std::mutex> g(lock);
        steps.Merge(mine);
        distances.Merge(mineDe);
    };
    auto forEach = [&](int n, auto&& f) {
        InArena(options, [&](int) {
#if defined(__SANITIZE_THREAD__)
            for (int k = 0; k < n; ++k) f(k);
#else
            tbb::parallel_for(0, n, f);
#endif
        });
    };
    if (keep) {
        // Every row counted once, on every core, into the picture's channels;
        // the pairs are taken from them afterwards.
        const std::size_t all = wide * static_cast<std::size_t>(p.height);
        keep->counts.assign(all, 0);
        keep->magnitudes.assign(all, 0);
        keep->distances.assign(p.distance ? all : 0, 0);
        forEach(p.height, [&](int r) {
            if (cancelled()) return;
            const std::size_t at = static_cast<std::size_t>(r) * wide;
            count(r, keep->counts.data() + at, keep->magnitudes.data() + at,
                  p.distance ? keep->distances.data() + at : nullptr);
        });
        if (cancelled()) return {};
        forEach(blocks, [&](int k) {
            addBlock(k, [&](int r, const std::int32_t*& counts, const double*& mags, const double*& de) {
                const std::size_t at = static_cast<std::size_t>(r) * wide;
                counts = keep->counts.data() + at;
                mags = keep->magnitudes.data() + at;
                de = p.distance ? keep->distances.data() + at : nullptr;
            });
        });
    } else {
        forEach(blocks, [&](int k) {
            std::vector<std::int32_t> counts(wide);
            std::vector<double> mags(wide), de(p.distance ? wide : 0);
            addBlock(k, [&](int r, const std::int32_t*& c, const double*& m, const double*& d) {
                count(r, counts.data(), mags.data(), de.data());
                c = counts.data();
                m = mags.data();
                d = de.data();
            });
        });
    }
    AutoSettings a;
    if (wantDensity) a.density = AutoDensity(steps);
    if (wantDepth) a.depth = AutoDepth(distances);
    return a;
}

namespace {
PreparedPicture PrepareGuarded(const PictureParams& p, const RenderOptions& options) {
    PreparedPicture out;
    out.params = p;
    if (options.deep) {
        const std::atomic<bool> never{false};
        DeepJob job = *options.deep;
        // Samples lie up to half a pixel beyond the grid.
        if (p.samples > 1) job.margin = 0.5;
        const std::atomic<bool>& cancel = options.cancel ? *options.cancel : never;
        const DeepOutcome prepared = PrepareCaught(job, cancel, options.deepProgress, &out.deep, options.references);
        out.outcome = OutcomeOf(prepared);
        if (prepared != DeepOutcome::Ready) return out;
        if (out.deep->Job().width != p.width || out.deep->Job().height != p.height) {
            out.outcome = RenderOutcome::Refused;
            return out;
        }
        out.outcome = RenderOutcome::Cancelled;  // until the settings are settled
    }
    PictureParams& q = out.params;
    const bool density = q.autoDensity && q.Smooth(), depth = q.autoDepth && q.distance;
    if (density || depth) {
        // One sample a pixel: the counts behind the settings are the picture's.
        std::shared_ptr<KeptChannels> kept;
        if (q.samples == 1 && static_cast<long long>(q.width) * q.height <= kKeptPixels)
            kept = std::make_shared<KeptChannels>();
        const AutoSettings a = SettleAuto(q, out.deep.get(), options, kept.get());
        out.kept = kept;
        if (options.cancel && options.cancel->load()) return out;
        if (density) q.density = a.density;
        if (depth) q.depth = a.depth;
    }
    q.autoDensity = false;
    q.autoDepth = !q.distance && q.autoDepth;
    out.ok = true;
    out.outcome = RenderOutcome::Done;
    return out;
}
}  // namespace

PreparedPicture PreparePicture(const PictureParams& p, const RenderOptions& options) {
    // Whatever the preparation or the automatic settings throw is the
    // picture's outcome, never the caller's.
    try {
        return PrepareGuarded(p, options);
    } catch (const std::bad_alloc&) {
        PreparedPicture out;
        out.outcome = RenderOutcome::OutOfMemory;
        return out;
    } catch (...) {
        PreparedPicture out;
        out.outcome = RenderOutcome::Failed;
        return out;
    }
}

RenderOutcome RenderPrepared(const PreparedPicture& prepared, RowSink& sink, const RenderOptions& options) {
    if (!prepared.ok) return prepared.outcome;
    // The bands' own work is guarded inside; this is for what is set up
    // around it (the bands, the threads).
    try {
        Renderer r(prepared.params, sink, options, prepared.deep, prepared.kept);
        RenderOutcome out = RenderOutcome::Done;
        InArena(options, [&](int threads) { out = r.Run(threads); });
        return out;
    } catch (const std::bad_alloc&) {
        return RenderOutcome::OutOfMemory;
    } catch (...) {
        return RenderOutcome::Failed;
    }
}

RenderOutcome RenderPicture(const PictureParams& p, RowSink& sink, const RenderOptions& options) {
    return RenderPrepared(PreparePicture(p, options), sink, options);
}

const char* OutcomeText(RenderOutcome outcome) {
    switch (outcome) {
        case RenderOutcome::Refused: return texts::kDrawRefused;
        case RenderOutcome::OutOfMemory: return texts::kDrawOutOfMemory;
        case RenderOutcome::Failed: return texts::kDrawFailed;
        case RenderOutcome::Done:
        case RenderOutcome::Cancelled:
        case RenderOutcome::SinkFailed: break;
    }
    return nullptr;
}

RenderOutcome OutcomeOf(DeepOutcome outcome) {
    switch (outcome) {
        case DeepOutcome::Ready: return RenderOutcome::Done;
        case DeepOutcome::Cancelled: return RenderOutcome::Cancelled;
        case DeepOutcome::Refused: return RenderOutcome::Refused;
        case DeepOutcome::OutOfMemory: return RenderOutcome::OutOfMemory;
        case DeepOutcome::Failed: break;
    }
    return RenderOutcome::Failed;
}

Palettes PalettesOf(const PictureParams& p) { return Palettes::With(p.palette); }

PackedPicture ReferenceExport(const PictureParams& p, std::uint64_t* iterations) {
    const ReferenceView v{p, p.width, p.height, true, p.Style()};
    return ReferencePicture(v, PalettesOf(p), p.mode, iterations);
}

}  // namespace veltrin::picture
