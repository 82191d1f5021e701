#include "engine/RowPipeline.h"

#include <tbb/info.h>

#include <algorithm>
#include <chrono>
#include <cstring>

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

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What the row kernels need for one row of the picture.
RowParams KernelParams(const CountParams& p, int row) {
    RowParams rp;
    rp.julia = p.kind == FractalKind::JuliaSet;
    rp.xMin = p.xMin;
    rp.xMax = p.xMax;
    rp.planeY = RowPipeline::PlaneY(p, row);
    rp.resWidth = p.resWidth;
    rp.limit = p.maxIter;
    rp.cx = p.juliaCx;
    rp.cy = p.juliaCy;
    return rp;
}
}  // namespace

CountParams CountParams::Of(const EngineState& s, FractalKind kind) {
    CountParams p;
    p.kind = kind;
    p.xMin = s.xMin;
    p.xMax = s.xMax;
    p.yMin = s.yMin;
    p.yMax = s.yMax;
    p.resWidth = s.resWidth;
    p.resHeight = s.resHeight;
    p.maxIter = s.maxIter;
    if (kind == FractalKind::JuliaSet) {
        p.juliaCx = s.juliaCx;
        p.juliaCy = s.juliaCy;
    }
    return p;
}

bool CountParams::SameAs(const CountParams& o) const {
    return kind == o.kind && SameBits(xMin, o.xMin) && SameBits(xMax, o.xMax) && SameBits(yMin, o.yMin) &&
           SameBits(yMax, o.yMax) && resWidth == o.resWidth && resHeight == o.resHeight && maxIter == o.maxIter &&
           SameBits(juliaCx, o.juliaCx) && SameBits(juliaCy, o.juliaCy);
}

double RowPipeline::PlaneY(const CountParams& p, int row) {
    const std::int16_t pixRow = static_cast<std::int16_t>(row);
    return p.yMin + pixRow * (p.yMax - p.yMin) / (p.resHeight - 1);
}

RowPipeline::RowPipeline(int threads) { SetThreads(threads); }

RowPipeline::~RowPipeline() { Cancel(); }

void RowPipeline::SetThreads(int threads) {
    const int cores = tbb::info::default_concurrency();
    const int wanted = threads > 0 ? std::min(threads, cores) : cores;
    if (wanted == threads_ && (threads_ <= 1 || arena_)) return;
    Cancel();
    threads_ = wanted;
    arena_.reset();
    group_.reset();
    if (threads_ > 1) {
        arena_ = std::make_unique<tbb::task_arena>(threads_);
        group_ = std::make_unique<tbb::task_group>();
    }
}

void RowPipeline::Cancel() {
    started_ = false;
    if (!running_) return;
    cancel_.store(true, std::memory_order_relaxed);
    arena_->execute([this] { group_->wait(); });
    running_ = false;
}

bool RowPipeline::Covers(const CountParams& p, int row) const {
    return started_ && row >= firstRow_ && row <= lastRow_ && params_.SameAs(p);
}

void RowPipeline::Start(const CountParams& p, int firstRow, int lastRow) {
    Cancel();
    params_ = p;
    firstRow_ = firstRow;
    lastRow_ = std::max(lastRow, firstRow - 1);
    width_ = std::max(0, p.resWidth - 1);
    started_ = true;
    const int rows = lastRow_ - firstRow_ + 1;
    inline_ = threads_ <= 1 || static_cast<long long>(rows) * width_ > kMaxBufferedCounts;
    inlineRow_ = -1;
    if (inline_) {
        if (counts_.size() < static_cast<std::size_t>(width_)) counts_.resize(static_cast<std::size_t>(width_));
        return;
    }

    // Few rows: split them so that every thread still gets several chunks.
    const int wanted = (threads_ * kChunksPerThread + rows - 1) / rows;
    parts_ = std::clamp(wanted, 1, std::max(1, width_ / kMinChunkCols));
    partCols_ = (width_ + parts_ - 1) / parts_;
    numChunks_ = rows * parts_;

    const std::size_t need = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width_);
    if (counts_.size() < need) counts_.resize(need);
    if (remainingSize_ < static_cast<std::size_t>(rows)) {
        remaining_ = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(rows));
        remainingSize_ = static_cast<std::size_t>(rows);
    }
    for (int r = 0; r < rows; ++r) remaining_[static_cast<std::size_t>(r)].store(parts_, std::memory_order_relaxed);
    nextChunk_.store(0, std::memory_order_relaxed);
    cancel_.store(false, std::memory_order_relaxed);

    // The calling thread helps while it waits, so one thread fewer is started.
    const int workers = std::min(threads_ - 1, numChunks_);
    arena_->execute([this, workers] {
        for (int w = 0; w < workers; ++w) group_->run([this] { Work(); });
    });
    running_ = true;
}

void RowPipeline::Work() {
    while (!cancel_.load(std::memory_order_relaxed)) {
        const int c = nextChunk_.fetch_add(1, std::memory_order_relaxed);
        if (c >= numChunks_) return;
        ComputeChunk(c);
    }
}

void RowPipeline::ComputeChunk(int chunk) {
    const int r = chunk / parts_;
    const int part = chunk % parts_;
    const int c0 = 1 + part * partCols_;
    const int c1 = std::min(width_ + 1, c0 + partCols_);
    CountRow(KernelParams(params_, firstRow_ + r), c0, c1, counts_.data() + static_cast<std::size_t>(r) * width_ + (c0 - 1));
    std::atomic<int>& left = remaining_[static_cast<std::size_t>(r)];
    if (left.fetch_sub(1, std::memory_order_acq_rel) == 1) left.notify_all();
}

// While its row is not ready, the calling thread computes chunks too: the
// next one is that row's or one just after it, so the row is late by at most
// one chunk.
bool RowPipeline::TryHelp() {
    const int c = nextChunk_.fetch_add(1, std::memory_order_relaxed);
    if (c >= numChunks_) return false;
    ComputeChunk(c);
    return true;
}

const std::int16_t* RowPipeline::Row(int row) {
    if (inline_) {
        if (inlineRow_ != row) {
            CountRow(KernelParams(params_, row), 1, width_ + 1, counts_.data());
            inlineRow_ = row;
        }
        return counts_.data();
    }
    const int r = row - firstRow_;
    std::atomic<int>& left = remaining_[static_cast<std::size_t>(r)];
    for (;;) {
        const int v = left.load(std::memory_order_acquire);
        if (v == 0) break;
        if (TryHelp()) continue;
        if (!SpinUntilDone(left)) left.wait(v, std::memory_order_acquire);
    }
    return counts_.data() + static_cast<std::size_t>(r) * width_;
}

}  // namespace veltrin
