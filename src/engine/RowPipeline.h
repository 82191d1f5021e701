#pragma once

#include <cstdint>
#include <memory>

#include "engine/Coloring.h"
#include "engine/EngineState.h"
#include "engine/View.h"
#include "deep/DeepPicture.h"

namespace veltrin {

// Everything the counts of a picture depend on: the view (a Mandelbrot
// view with no constant) at the render window's size. The colouring mode is
// not part of it: rows are coloured when they are shown.
struct CountParams : View {
    std::int16_t resWidth = 0, resHeight = 0;
    // Non-null: also the Smooth Colors of every pixel, from this ramp (the
    // run keeps a copy of it, so the workers never read the caller's).
    const RampPalette* smoothRamp = nullptr;
    SmoothStyle smoothStyle{};  // with smoothRamp: how Smooth Colors are drawn

    static CountParams Of(const EngineState& s, FractalKind kind);
    // The view as View::SameAs compares it; the ramps by whether there is
    // one, not by their entries.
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
    // The threads a run counts on: all of them for a deep or wide run, whose
    // caller waits answering events; one fewer for the others, whose caller
    // helps.
    int Threads() const;
    // Drops any work in flight and starts on rows firstRow .. lastRow of p
    // (none when lastRow < firstRow).
    void Start(const CountParams& p, int firstRow, int lastRow);
    // Whether row's counts under p are (or will be) computed by this run; a
    // run with smooth colours covers the same picture asked without, and one
    // asked with them when its ramp has the same entries and its density.
    bool Covers(const CountParams& p, int row) const;
    // Counts of columns 1 .. resWidth - 1 of a row this run covers; waits for
    // them, helping with other chunks, then spinning a while before it
    // sleeps. nullptr for a row the run does not cover.
    const std::int16_t* Row(int row);
    // Smooth Colors of the row Row returned last, in the same columns;
    // nullptr when this run computes none.
    const std::uint32_t* SmoothColors(int row) const;
    // The final |z|^2 those colours were made from (entries of pixels inside
    // unspecified); nullptr when this run computes no smooth colours.
    const double* SmoothMagnitudes(int row) const;
    // Stops the workers and waits until none touches the buffers; no row is
    // covered until the next Start.
    void Cancel();

    // A deep view: drops any work in flight and starts on rows firstRow ..
    // lastRow of pic, columns 1 .. width - 1 of its job, in 32-bit counts and,
    // with magnitudes, the final x^2 + y^2 of each escaped orbit.
    void StartDeep(std::shared_ptr<const DeepPicture> pic, bool magnitudes, int firstRow, int lastRow);
    // Whether this run is of pic (with magnitudes when asked) and covers row.
    bool CoversDeep(const DeepPicture* pic, bool magnitudes, int row) const;
    // Counts of columns 1 .. width - 1 of a row of the deep (or wide) run,
    // waiting as Row does; nullptr for a row it does not cover.
    const std::int32_t* DeepRow(int row);
    // Whether DeepRow(row) would return at once (of a deep or wide run): a deep row may take seconds,
    // so the window waits for it while it keeps answering. True for a row the
    // run does not cover, and when rows are computed on the calling thread.
    bool DeepRowReady(int row) const;
    // The smooth channel (mu - n, deep::Channels::smooth) of the row DeepRow
    // returned last, of a run started with magnitudes; nullptr without them.
    const double* DeepSmooth(int row) const;
    // A view of doubles whose limit 16-bit counts cannot hold: drops any work
    // in flight and starts on rows firstRow .. lastRow of p (its smooth ramp
    // ignored) in 32-bit counts, as MandelbrotCount32 / JuliaCount32 give
    // them, and with magnitudes the smooth channel (mu - n) of each escaped
    // orbit. DeepRow and DeepSmooth hand out its rows.
    void StartWide(const CountParams& p, bool magnitudes, int firstRow, int lastRow);
    // Whether this run is the wide run of p (with magnitudes when asked) and
    // covers row.
    bool CoversWide(const CountParams& p, bool magnitudes, int row) const;
    // The deep picture a host's renders share, kept here between them so a
    // render of the same view does not compute its reference again.
    std::shared_ptr<const DeepPicture>& KeptDeep();
    // Whether the next StartDeep / StartWide also computes distance
    // estimates in pixels (with the magnitudes; the counts on the scalar
    // loops that carry the derivative), and whether the current run does.
    void SetDistances(bool on);
    bool Distances() const;
    // The distance estimates of the row DeepRow returned last; nullptr
    // without them.
    const double* DeepDistances(int row) const;
    // The reference orbits kept for the views drawn next: a reference serves
    // every shallower view of its centre, whatever the picture's size.
    deep::ReferenceCache& References();

    // planeY of a row, the same expression as the render loop's.
    static double PlaneY(const CountParams& p, int row);

private:
    void StartRows(int resWidth, int firstRow, int lastRow);
    // Where row's counts start in the buffers, once computed; -1 for a row
    // the run does not cover.
    long long WaitFor(int row);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace veltrin
