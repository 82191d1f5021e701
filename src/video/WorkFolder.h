#pragma once

// A dive's work folder: plan.json, reference.bin, and for each strip j
// strip-NNNNNN.exr and its record strip-NNNNNN.json ({bytes, sha256}).
// Every file is written whole beside its name and renamed into place, the
// record after its strip, so processes may share the folder with no lock
// and a rerun keeps each strip whose file matches its record.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "video/Plan.h"
#include "video/Strip.h"

namespace veltrin::video {

struct DiveProgress {
    // Encoding: every frame is in ffmpeg, which finishes the file.
    enum class Stage { Reference, Strips, Frames, Encoding } stage = Stage::Reference;
    double fraction = 0;   // of the reference
    int done = 0, total = 0;  // strips of this run
    double secondsLeft = -1;  // -1: not known yet
};
using DiveProgressFn = std::function<void(const DiveProgress&)>;

// What a step came to: status 0 done, 1 a failure, 2 bad arguments (the
// message then names what is wrong), 3 cancelled; message is one line.
struct Outcome {
    int status = 0;
    std::string message;
};

std::string PlanPath(const std::string& dir);
std::string ReferencePath(const std::string& dir);
std::string StripPath(const std::string& dir, int j);
std::string RecordPath(const std::string& dir, int j);

// Writes (or keeps) the plan and the reference. A plan whose strip part
// differs from the folder's is refused; one that differs in its frame part
// only replaces it and keeps the strips. fresh: removes the folder's dive
// files first. On success *plan holds the plan.
Outcome WritePlan(const DiveSettings& settings, const std::string& dir, bool fresh, const std::atomic<bool>& cancel,
                  const DiveProgressFn& progress, Plan* plan);

// Renders strips first .. last (all of them when range is empty) of the
// folder's plan, keeping those already there.
struct StripRun {
    int rendered = 0, kept = 0;
    int replaced = 0;  // rendered again: a file there did not match its record, plan or index
};
Outcome RenderStrips(const std::string& dir, std::optional<std::pair<int, int>> range, int threads,
                     const std::atomic<bool>& cancel, const DiveProgressFn& progress, StripRun* run = nullptr);

// One step of a dive for the resume tests, which end the process with
// SIGKILL at step n (VELTRIN_DIVE_KILL_AT=n); nothing otherwise.
void ResumeTestStep();

// The folder's plan, or why there is none usable (why then holds the message).
std::optional<Plan> ReadFolderPlan(const std::string& dir, Outcome& why);

// Strip j of the folder, decoded; false with the file and the reason in error.
bool ReadStrip(const std::string& dir, const std::string& planHash, int j, StripChannels& out, std::string& error);

// Removes the dive's files and then the folder itself when nothing else is in it.
Outcome RemoveWork(const std::string& dir);

// Whether strip j of the folder is whole: its file matches its record and
// names the plan and the index.
bool StripKept(const std::string& dir, const std::string& planHash, int j);

}  // namespace veltrin::video
