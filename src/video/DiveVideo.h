#pragma once

// A whole zoom video in one call: the plan and the reference, the strips,
// then the frames into the video or the folder of PNG frames, resuming from
// the work folder. The --video command and the window's Zoom Video dialog
// both run it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "video/Frame.h"
#include "video/Plan.h"
#include "video/WorkFolder.h"

namespace veltrin::video {

struct DiveVideoJob {
    DiveSettings settings;  // with its colouring text
    std::string video;      // the file, or a folder for PNG frames
    std::string work;       // the work folder
    int crf = -1;
    std::string audio;
    bool fresh = false;     // removes the folder's dive files first
    bool keepWork = false;  // else the folder goes once the video is whole
    bool assembleOnly = false;  // the strips are there: check them and encode
    int threads = 0;
    // The colouring of settings.colouring; an automatic density or depth is
    // settled from the target view before the plan is written.
    DiveColouring colour;
    bool autoDensity = false, autoDepth = false;
};

struct DiveVideoEvents {
    DiveProgressFn progress;
    // One line to tell the user on the way (a missing ffmpeg: PNG frames instead).
    std::function<void(const std::string&)> note;
    // Frame k just made, W x H x 3 bytes of sRGB.
    std::function<void(std::int64_t k, int width, int height, const std::vector<std::uint8_t>& rgb)> frame;
};

// What MakeDiveVideo came to. outcome.status: 0 written (to written, which
// is another name when ffmpeg is missing), 1 failed, 2 bad arguments, 3
// cancelled with the work folder kept for a resume.
struct DiveVideoResult {
    Outcome outcome;
    std::string written;
    std::string workLeft;  // why the work folder could not be removed after a success
};

DiveVideoResult MakeDiveVideo(const DiveVideoJob& job, const std::atomic<bool>& cancel, const DiveVideoEvents& events);

// The default work folder beside a video: dive.mp4.parts.
std::string DefaultWorkFolder(std::string video);

// Settles an automatic density (Smooth Colors) or depth (distance shading)
// from a still of the target view at the dive's size, and records the
// colouring in s.colouring. False when the view could not be drawn (or was
// cancelled); true at once when nothing is automatic.
bool ResolveAutoColouring(DiveSettings& s, DiveColouring& c, bool autoDensity, bool autoDepth, int threads,
                          const std::atomic<bool>& cancel);

// What the settings come to before anything is rendered: the video's
// length, the strips, and the bytes the work folder takes at most.
struct DiveEstimate {
    double seconds = 0;
    std::int64_t frames = 0;
    int strips = 0;
    std::int64_t workBytes = 0;
};
// The settings must have passed CheckSettings.
DiveEstimate EstimateDive(const DiveSettings& s);

}  // namespace veltrin::video
