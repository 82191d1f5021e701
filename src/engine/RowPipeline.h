#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "engine/Coloring.h"
#include "engine/EngineState.h"


namespace veltrin {

// Everything the counts of a picture depend on. The colouring mode is not
// part of it: rows are coloured when they are shown.
struct CountParams {
    FractalKind kind = FractalKind::MandelbrotSet;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    std::int16_t resWidth = 0, resHeight = 0, maxIter = 0;
    double juliaCx = 0, juliaCy = 0;  // zero for the Mandelbrot set, which ignores them

    static CountParams Of(const EngineState& s, FractalKind kind);
    // Bit for bit, so NaN views compare equal to themselves.
    bool SameAs(const CountParams& o) const;
};

// Computes the counts of a range of rows ahead of the render loop on all
// cores (or as many threads as asked for), in chunks of whole rows, or of
// parts of rows when there are few. The loop asks for its rows in order and
// waits only for the row it needs, helping with it meanwhile. Used by one
// render at a time (a nested render restarts it); the host may keep one for
// all its renders so the workers are not set up again for every picture.
class RowPipeline {
public:
    // threads <= 0: all cores. 1: counts are computed on the calling thread
    // when asked for, with no workers.
    explicit RowPipeline(int threads);
    ~RowPipeline();  // cancels and waits for the workers
    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;

    // Changes the threads for the next Start (same meaning as above); drops
    // the rows computed so far when the count changes.
    void SetThreads(int threads);
    // Drops any work in flight and starts on rows firstRow .. lastRow of p.
    void Start(const CountParams& p, int firstRow, int lastRow);
    // Whether row's counts under p are (or will be) computed by this run.
    bool Covers(const CountParams& p, int row) const;
    // Counts of columns 1 .. resWidth - 1 of a covered row; waits for them,
    // helping with other chunks, then spinning a while before it sleeps.
    const std::int16_t* Row(int row);
    // Stops the workers and waits until none touches the buffers; no row is
    // covered until the next Start.
    void Cancel();

    // planeY of a row, the same expression as the render loop's.
    static double PlaneY(const CountParams& p, int row);

private:
    void Work();
    void ComputeChunk(int chunk);
    bool TryHelp();

    int threads_ = 1;
    bool inline_ = true;  // compute on the calling thread, no workers
    std::unique_ptr<tbb::task_arena> arena_;
    std::unique_ptr<tbb::task_group> group_;
    bool running_ = false;
    bool started_ = false;

    CountParams params_{};
    int firstRow_ = 0, lastRow_ = -1;
    int width_ = 0;     // counts per row: columns 1 .. resWidth - 1
    int parts_ = 1;     // chunks per row
    int partCols_ = 0;  // columns per chunk
    int numChunks_ = 0;
    std::vector<std::int16_t> counts_;
    std::unique_ptr<std::atomic<int>[]> remaining_;  // chunks left per row
    std::size_t remainingSize_ = 0;
    std::atomic<int> nextChunk_{0};
    std::atomic<bool> cancel_{false};
    int inlineRow_ = -1;  // row held in counts_ when computing inline
};

}  // namespace veltrin
