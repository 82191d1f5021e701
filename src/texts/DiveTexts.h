/*
 * Holds the wording of zoom dives on the command line as compile-time strings, with no logic.
 * Apart from the help, the texts carry no closing full stop, and many lack their subject or end
 * where a value belongs, so the code that prints them supplies the option, path or number and the
 * spaces between. Ranges and defaults are plain words here: nothing ties them to the checks that
 * enforce them, so a changed bound has to be changed in both places.
 */
#pragma once

// The texts of zoom dives on the command line: plans, strips, work folders.
namespace veltrin::texts {

inline constexpr const char* kDiveBadSize = "the size must be even, 16 x 16 to 7680 x 4320";
inline constexpr const char* kDiveBadFps = "the frame rate must be a whole number from 1 to 240";
inline constexpr const char* kDiveBadSpeed = "the speed must be 0.01 to 100 octaves per second";
inline constexpr const char* kDiveBadEase = "the ease must be 0 to 60 seconds";
inline constexpr const char* kDiveBadHold = "the hold must be 0 to 3600 seconds";
inline constexpr const char* kDiveBadOversampling = "the oversampling must be a whole number from 1 to 4";
// Differs from kDiveBadVideoSamples, which allows 1 to 8: --samples has one range for a plan and
// another for a video, so the two texts cannot be merged.
inline constexpr const char* kDiveBadSamples = "the samples must be a whole number from 1 to 64";
inline constexpr const char* kDiveBadLimit = "the limit must be at least 1";
inline constexpr const char* kDiveBadTarget = "the target is not a location";
// Twice the radius is one octave of zoom, the shortest dive accepted. With the default start
// radius of 2, the target's radius can be at most 1.
inline constexpr const char* kDiveBadStart =
    "the start radius must be at least twice the target's radius and at most 10";
// K is a single strip and A-B a range with both ends in it. Strips count from 0, so 0-3 asks for
// four of them.
inline constexpr const char* kDiveBadStrips = "not a strip or a range of strips (K or A-B)";
inline constexpr const char* kDiveBadDiveLimit = "must be auto or fixed";
inline constexpr const char* kDiveNeedsWork = "--plan and --strips need --work DIR";
inline constexpr const char* kDivePlanOrStrips = "give --plan or --strips, not both";
inline constexpr const char* kDiveNeedsTarget = "--plan needs a target: --location FILE, or --center and --radius";
// The last strip's number follows, not the count: a plan of 112 strips ends at 111.
inline constexpr const char* kDiveStripOutside = "is outside the plan, whose strips are 0 to";
inline constexpr const char* kDiveNotFolder = "is not a folder";
inline constexpr const char* kDiveNotWritable = "is not writable";
inline constexpr const char* kDiveNoPlan = "has no plan: run --plan first";
inline constexpr const char* kDiveBadPlan = "is not a plan of this program";
inline constexpr const char* kDiveOtherVersion = "was made by another version";
// Needs the name of the differing setting after it, and reads on into kDiveStartOver, which tells
// the user the way out.
inline constexpr const char* kDivePlanDiffers = "differs from the folder's plan in";
inline constexpr const char* kDiveStartOver = "(--fresh starts over)";
inline constexpr const char* kDiveBadReference = "is missing or damaged: run --plan again";
inline constexpr const char* kDiveInterrupted = "interrupted; the work folder resumes where it stopped";
// The shortened ease follows. There are two ramps because the ease applies at the start and again
// at the end of the dive.
inline constexpr const char* kDiveEaseShrunk = "the dive is shorter than its two ramps: the ease shrinks to";
inline constexpr const char* kDiveStripBadFile = "is not a strip file";
inline constexpr const char* kDiveStripOtherPlan = "is a strip of another plan";
inline constexpr const char* kDiveStripCut = "is cut short";
inline constexpr const char* kDiveAutoFailed = "the target view could not be drawn to settle the automatic density or depth";

// A count goes in front; "file(s)" lets one wording serve for one and for many.
inline constexpr const char* kDiveReplaced =
    "strip file(s) without a matching record, plan or index were rendered again";
inline constexpr const char* kDiveNotAudio = "is not a sound file ffmpeg can read";
inline constexpr const char* kDiveFfmpegFailed = "ffmpeg failed; the work folder is kept for a resume";
// The frames' folder follows. This reports a changed kind of output rather than a refusal, as the
// frames still exist as PNG files.
inline constexpr const char* kDiveNoFfmpeg = "ffmpeg was not found: the frames are PNG files in";
inline constexpr const char* kDiveBadVideo = "must end in .mp4, .mkv or .webm, or name a folder for PNG frames";
// The two scales differ in length, so 60 is valid for .webm and refused for .mp4. Matroska output
// takes no quality at all and has kDiveCrfLossless instead.
inline constexpr const char* kDiveBadCrf = "the quality must be a whole number from 0 to 51 for .mp4 and 0 to 63 for .webm";
inline constexpr const char* kDiveCrfLossless = "--crf is for .mp4 and .webm: .mkv is lossless";
inline constexpr const char* kDiveBadVideoSamples = "the samples must be a whole number from 1 to 8";
inline constexpr const char* kDiveStripsMissing = "strip(s) missing or not matching their record:";
inline constexpr const char* kDiveAssembleNeeds = "--assemble needs --work DIR and --video FILE";
inline constexpr const char* kDiveNeedsVideoTarget = "--video needs a target: --location FILE, or --center and --radius";
inline constexpr const char* kDiveVideoDone = "wrote";
inline constexpr const char* kDiveEncoding = "encoding";
// The progress line's stages: "strips 3 of 112", "frames 40 of 6221".
inline constexpr const char* kDiveStripsStage = "strips";
inline constexpr const char* kDiveFramesStage = "frames";
// Carries no spaces, like the stage names; the progress line has to put them around the numbers.
inline constexpr const char* kDiveOf = "of";
inline constexpr const char* kDiveBadFrame = "not a frame number (0, 1, ...)";
inline constexpr const char* kDiveFrameNeedsWork = "needs --work DIR, the dive's work folder";
inline constexpr const char* kDiveWorkNeedsFrame = "is for --dive-frame K";
// As with kDiveStripOutside, the number to append is the last index: 6221 frames end at 6220.
inline constexpr const char* kDiveFrameOutside = "is outside the plan, whose frames are 0 to";
// One string, joined by the compiler from adjacent literals. Each printed line needs its own \n;
// the "Video options" literal leaves it out on purpose, since the --audio literal continues the
// same line. The defaults in parentheses are typed by hand, unlike the {c} and {limit} of
// kCliHelp, so they must follow the real defaults when those change.
inline constexpr const char* kDiveHelp =
    "Zoom videos: a dive's plan, its exponential-map strips, and the video (see docs/zoom-videos.md).\n"
    "\n"
    "  veltrin --video FILE (--location FILE.kfr | --center RE,IM --radius R) [settings] [video options]\n"
    "      plans, renders the strips, assembles and encodes (.mp4, .mkv, .webm, or a folder/ of PNG frames);\n"
    "      the same command resumes from the work folder FILE.parts (--work DIR)\n"
    "  veltrin --assemble --work DIR --video FILE   the video from a folder whose strips are all there\n"
    "  veltrin --plan --work DIR (--location FILE.kfr | --center RE,IM --radius R) [settings]\n"
    "      writes DIR/plan.json and DIR/reference.bin and prints the number of strips J\n"
    "  veltrin --strips A-B --work DIR     renders strips A to B (or --strips K), keeping whole ones\n"
    "\n"
    "Settings: --kind mandelbrot|julia, --c RE,IM, --limit N, --start R0 (2), --size WxH (1920x1080),\n"
    "--fps F (60), --speed S (1 octave/s), --ease E (1 s), --hold H (2 s), --oversampling Q (1),\n"
    "--samples N (1), --dive-limit auto|fixed (auto), --approx exact|fast (fast), --distance, --fresh,\n"
    "--threads N, --quiet.\n"
    "Colouring (for --plan and --video): --mode bw|banded|folded|true|smooth|distance, --density D|auto,\n"
    "--transfer linear|log, --depth D|auto, --shade K (distance); auto is settled once from the target view.\n"
    "Video options: --samples N (2, 1 to 8), --crf Q, "
    "--audio FILE, --keep-work. A frame as a still: veltrin --export still.png --dive-frame K --work DIR.\n";

}  // namespace veltrin::texts
