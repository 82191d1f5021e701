/*
 * Keeps a dive's progress on disk, so that a run that stops can go on where it ended. Nothing but
 * the test step counter stays in memory between calls: the folder is the state they share.
 * WritePlan has to come first, because RenderStrips reads the plan and the reference back from the
 * folder and refuses to start without either. RenderStrips then asks StripKept about each strip in
 * its range and renders those that fail. A hash of the plan's strip part, stored in each strip,
 * ties it to its plan, and ReadStrip checks it again before handing out the channels.
 */
#include "video/WorkFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "files/ErrnoText.h"
#include "files/InputFile.h"
#include "files/PendingFile.h"
#include "texts/DiveTexts.h"
#include "video/DiveReference.h"
#include "video/PlanFile.h"
#include "video/Sha256.h"
#include "video/Strip.h"
#include "video/StripFile.h"

namespace veltrin::video {

namespace {

// A reference or a plan larger than this is not one of ours.
constexpr std::uint64_t kMaxReadBytes = std::uint64_t{4} << 30;

// The resume tests end the process with SIGKILL at its n-th step
// (VELTRIN_DIVE_KILL_AT=n): between the reference and its file, in the
// middle of a file, between a strip and its record, after a record.
void Step() {
    // Read once, on the first call. An unset variable or one that is not a number gives 0, which
    // the test for at > 0 below treats as off.
    static const long at = [] {
        const char* v = std::getenv("VELTRIN_DIVE_KILL_AT");
        return v ? std::strtol(v, nullptr, 10) : 0L;
    }();
    // A plain counter with no lock, so steps must be taken by one thread at a time.
    static long count = 0;
    if (at > 0 && ++count == at) ::raise(SIGKILL);
}

std::string Joined(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Strip 7 gives strip-000007.exr. The width pads but does not cut, so only indexes up to 999999
// give the six digits that IsDiveFile recognises.
std::string Numbered(const char* prefix, int j, const char* suffix) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%06d%s", prefix, j, suffix);
    return buf;
}

bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& out, std::string& error) {
    files::InputFile in;
    if (!in.Open(path)) {
        error = in.Error();
        return false;
    }
    // Tested before the buffer is sized, so an oversized file is refused without allocating memory
    // for it.
    if (in.Size() > kMaxReadBytes) {
        error = "it is too large";
        return false;
    }
    out.resize(static_cast<std::size_t>(in.Size()));
    std::size_t got = 0;
    if (!in.ReadUpTo(out.data(), out.size(), got)) {
        error = in.Error();
        return false;
    }
    // The file may have become shorter since its size was taken; only the bytes really read are
    // kept. An empty file is a success here, and its content is left to the decoder to judge.
    out.resize(got);
    return true;
}

// lstat does not follow links, so a link counts as present even when its target is gone.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

Outcome Failed(int status, const std::string& what, const std::string& why) { return {status, what + ": " + why}; }

// The data goes out in two halves only so that a test step can fall in the middle: 5 bytes are
// written as 2 and then 3. The file takes its name at Commit, after both halves.
bool WriteFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
    files::PendingFile f;
    const std::size_t half = size / 2;
    const auto* p = static_cast<const std::uint8_t*>(data);
    Step();
    const bool written = f.Open(path) && f.Write(p, half);
    Step();
    if (!written || !f.Write(p + half, size - half) || !f.Commit()) {
        error = f.Error();
        return false;
    }
    return true;
}

// The folder, made when it is not there and make is set.
Outcome CheckFolder(const std::string& dir, bool make) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        // mkdir makes the last folder of the path only. When the parent is missing too, it sets
        // errno to ENOENT again and the line below reports status 2, a bad argument, rather than
        // 1.
        if (errno == ENOENT && make && ::mkdir(dir.c_str(), 0777) == 0) return {};
        return Failed(errno == ENOENT ? 2 : 1, dir, files::ErrnoText(errno));
    }
    if (!S_ISDIR(st.st_mode)) return Failed(2, dir, texts::kDiveNotFolder);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return Failed(1, dir, texts::kDiveNotWritable);
    return {};
}

// The dive's own files in the folder, and nothing else.
bool IsDiveFile(const std::string& name) {
    if (name == "plan.json" || name == "reference.bin") return true;
    // 6 characters of prefix, 6 digits and an extension of 4 or 5 make 16 or 17. The length is
    // tested first because compare throws when its start lies past the end of the name.
    const bool exr = name.size() == 16 && name.compare(12, 4, ".exr") == 0;
    const bool record = name.size() == 17 && name.compare(12, 5, ".json") == 0;
    if (!(exr || record) || name.compare(0, 6, "strip-") != 0) return false;
    for (std::size_t i = 6; i < 12; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// The names are collected before anything is deleted, since readdir need not behave predictably
// while entries disappear. A file already gone counts as removed; any other failure stops at once
// and leaves the remaining files.
Outcome RemoveDive(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return Failed(1, dir, files::ErrnoText(errno));
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (IsDiveFile(name)) names.push_back(name);
    }
    ::closedir(d);
    for (const std::string& n : names) {
        if (::unlink(Joined(dir, n).c_str()) != 0 && errno != ENOENT)
            return Failed(1, Joined(dir, n), files::ErrnoText(errno));
    }
    return {};
}

// Null means unreadable or not decodable for this plan. WritePlan answers that by computing the
// reference anew, RenderStrips by failing.
std::shared_ptr<const deep::Reference> LoadReference(const std::string& dir, const StripPart& plan,
                                                     std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole(ReferencePath(dir), bytes, error)) return nullptr;
    return DecodeReference(bytes.data(), bytes.size(), plan, ReferenceKey(plan), error);
}

// The folder's plan, or the outcome that refuses it.
std::optional<Plan> LoadPlan(const std::string& dir, Outcome& why) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    const std::string path = PlanPath(dir);
    if (!Exists(path)) {
        why = Failed(1, dir, texts::kDiveNoPlan);
        return std::nullopt;
    }
    if (!ReadWhole(path, bytes, error)) {
        why = Failed(1, path, error);
        return std::nullopt;
    }
    PlanRead r = ReadPlan(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!r.plan) {
        why = Failed(1, path,
                     std::string(r.otherVersion ? texts::kDiveOtherVersion : texts::kDiveBadPlan) + " (" + r.error +
                         ") " + texts::kDiveStartOver);
        return std::nullopt;
    }
    return r.plan;
}

}  // namespace

void ResumeTestStep() { Step(); }

std::optional<Plan> ReadFolderPlan(const std::string& dir, Outcome& why) { return LoadPlan(dir, why); }

// The dive's files must go first, as rmdir takes only an empty folder. Systems report a folder
// that is not empty as either ENOTEMPTY or EEXIST, so both are accepted. A folder missing from the
// start is still a failure, from opendir in RemoveDive.
Outcome RemoveWork(const std::string& dir) {
    if (Outcome o = RemoveDive(dir); o.status != 0) return o;
    // Only an emptied folder goes: anything else the user put there stays.
    if (::rmdir(dir.c_str()) != 0 && errno != ENOTEMPTY && errno != EEXIST && errno != ENOENT)
        return Failed(1, dir, files::ErrnoText(errno));
    return {};
}

bool ReadStrip(const std::string& dir, const std::string& planHash, int j, StripChannels& out, std::string& error) {
    std::vector<std::uint8_t> bytes;
    const std::string path = StripPath(dir, j);
    if (!ReadWhole(path, bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    StripRead r = DecodeStrip(bytes.data(), bytes.size());
    // A strip can decode well and still belong to another plan or index, hence the two messages
    // below. The record is not consulted here, and out stays untouched on failure.
    if (!r.Ok() || r.header.plan != planHash || r.header.strip != j) {
        error = path + ": " + (r.Ok() ? std::string(texts::kDiveStripOtherPlan) : r.error);
        return false;
    }
    out = std::move(*r.channels);
    return true;
}

namespace {

// The size is stored as an unsigned number, the type StripKept insists on when it reads the record
// back.
std::string RecordText(std::size_t bytes, const std::string& sha) {
    return nlohmann::json{{"bytes", bytes}, {"sha256", sha}}.dump() + "\n";
}

}  // namespace

std::string PlanPath(const std::string& dir) { return Joined(dir, "plan.json"); }
std::string ReferencePath(const std::string& dir) { return Joined(dir, "reference.bin"); }
std::string StripPath(const std::string& dir, int j) { return Joined(dir, Numbered("strip-", j, ".exr")); }
std::string RecordPath(const std::string& dir, int j) { return Joined(dir, Numbered("strip-", j, ".json")); }

Outcome WritePlan(const DiveSettings& settings, const std::string& dir, bool fresh, const std::atomic<bool>& cancel,
                  const DiveProgressFn& progress, Plan* out) {
    // Settings are judged before the folder is touched, so bad ones neither create a folder nor,
    // with fresh, delete anything.
    if (const std::string why = CheckSettings(settings); !why.empty()) return {2, why};
    if (Outcome o = CheckFolder(dir, true); o.status != 0) return o;
    if (fresh) {
        if (Outcome o = RemoveDive(dir); o.status != 0) return o;
    }
    Plan plan = PlanGeometry(settings);
    std::optional<Plan> old;
    if (Exists(PlanPath(dir))) {
        Outcome why;
        old = LoadPlan(dir, why);
        if (!old) return why;
        // The new plan gets its limits only from the reference, further down. The old limits are
        // cleared in a copy so that everything else can be compared now, before a reference is
        // computed.
        StripPart a = old->strip, b = plan.strip;
        a.limits.clear();
        if (const std::string key = FirstDifference(a, b); !key.empty())
            return {2, PlanPath(dir) + ": " + texts::kDivePlanDiffers + " " + key + " " + texts::kDiveStartOver};
    }
    const std::string key = ReferenceKey(plan.strip);
    std::string error;
    std::shared_ptr<const deep::Reference> ref = LoadReference(dir, plan.strip, error);
    if (!ref) {
        auto stage = [&](double f) {
            if (progress) progress({DiveProgress::Stage::Reference, f, 0, 0, -1});
        };
        ref = ComputeReference(plan.strip, cancel, stage);
        // A reference that was completed just as cancel was set is dropped too, not stored.
        if (!ref || cancel.load()) return {3, texts::kDiveInterrupted};
        Step();
        const std::vector<std::uint8_t> bytes = EncodeReference(*ref, key);
        if (!WriteFile(ReferencePath(dir), bytes.data(), bytes.size(), error))
            return Failed(1, ReferencePath(dir), error);
    }
    plan.strip.limits = StripLimits(plan.strip, *ref);
    // Now the limits take part as well: strips rendered under other limits would not fit this
    // plan.
    if (old && !(old->strip == plan.strip))
        return {2, PlanPath(dir) + ": " + texts::kDivePlanDiffers + " " + FirstDifference(old->strip, plan.strip) +
                       " " + texts::kDiveStartOver};
    const std::string text = PlanText(plan);
    // Any old plan has the same strip part by now, so only a changed frame part calls for a
    // rewrite. The plan is written after the reference, so a first run stopped in between leaves
    // no plan, and the next one can load the reference.
    if (!old || !(old->frame == plan.frame)) {
        if (!WriteFile(PlanPath(dir), text.data(), text.size(), error)) return Failed(1, PlanPath(dir), error);
    }
    if (out) *out = std::move(plan);
    return {};
}

// A run killed between a strip and its record leaves no record, or an old one whose size or hash
// differs from the new strip. Either way the answer is false and the strip is rendered again.
bool StripKept(const std::string& dir, const std::string& planHash, int j) {
    std::vector<std::uint8_t> record, strip;
    std::string error;
    if (!ReadWhole(RecordPath(dir, j), record, error) || !ReadWhole(StripPath(dir, j), strip, error)) return false;
    // Parsing without exceptions: broken text gives a discarded value, which is no object and
    // fails the next test. The types are checked there because get throws on a wrong one.
    const nlohmann::json r = nlohmann::json::parse(record.begin(), record.end(), nullptr, false);
    if (!r.is_object() || !r.contains("bytes") || !r.contains("sha256") || !r["bytes"].is_number_unsigned() ||
        !r["sha256"].is_string())
        return false;
    if (r["bytes"].get<std::uint64_t>() != strip.size()) return false;
    if (r["sha256"].get<std::string>() != Hex(Sha256Of(strip.data(), strip.size()))) return false;
    // The hash only shows that file and record agree; an intact strip of another plan passes it
    // and is caught by its header here.
    const StripRead h = DecodeStrip(strip.data(), strip.size(), true);
    return h.Ok() && h.header.plan == planHash && h.header.strip == j;
}

Outcome RenderStrips(const std::string& dir, std::optional<std::pair<int, int>> range, int threads,
                     const std::atomic<bool>& cancel, const DiveProgressFn& progress, StripRun* run) {
    if (Outcome o = CheckFolder(dir, false); o.status != 0) return o;
    Outcome why;
    const std::optional<Plan> plan = LoadPlan(dir, why);
    if (!plan) return why;
    const StripPart& s = plan->strip;
    const int first = range ? range->first : 0, last = range ? range->second : s.strips - 1;
    // Both ends are inclusive and count from 0: with 10 strips, 3-9 is accepted and 3-10 is
    // refused with 9 named as the last.
    if (first < 0 || last < first || last >= s.strips)
        return {2, "--strips " + std::to_string(first) + (first == last ? "" : "-" + std::to_string(last)) + ": " +
                       texts::kDiveStripOutside + " " + std::to_string(s.strips - 1)};
    std::string error;
    const std::shared_ptr<const deep::Reference> ref = LoadReference(dir, s, error);
    if (!ref) return Failed(1, ReferencePath(dir), std::string(texts::kDiveBadReference) + " (" + error + ")");
    const TexelMap map = MakeTexelMap(s.columns, s.rows);
    const std::string hash = StripPartHash(s);
    const int total = last - first + 1;
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    int rendered = 0, done = 0;
    auto show = [&] {
        if (!progress) return;
        // Kept strips count as done but not as rendered, so they do not lower the time per strip.
        // With 2 rendered in 60 seconds and 5 of 10 done, 60 / 2 * 5 gives 150 seconds left. Until
        // one is rendered it stays -1, which also avoids dividing by zero.
        double left = -1;
        if (rendered > 0)
            left = std::chrono::duration<double>(Clock::now() - t0).count() / rendered * (total - done);
        progress({DiveProgress::Stage::Strips, 1, done, total, left});
    };
    show();
    StripChannels channels;
    StripTables tables;
    for (int j = first; j <= last; ++j) {
        if (cancel.load()) return {3, texts::kDiveInterrupted};
        if (StripKept(dir, hash, j)) {
            if (run) ++run->kept;
            ++done;
            show();
            continue;
        }
        // Counted before the render, so a run cancelled during it can report more strips replaced
        // than rendered.
        if (run && Exists(StripPath(dir, j))) ++run->replaced;
        Step();
        if (!RenderStrip(s, *ref, map, j, channels, &cancel, threads, &tables)) return {3, texts::kDiveInterrupted};
        const StripHeader header{hash, j, s.columns, s.rows, static_cast<int>(s.topExponent),
                                 s.limits[static_cast<std::size_t>(j)], s.distance};
        const std::vector<std::uint8_t> bytes = EncodeStrip(channels, header);
        // Cancelling during the encoding still leaves the folder's strip and record as they were.
        if (cancel.load()) return {3, texts::kDiveInterrupted};
        if (!WriteFile(StripPath(dir, j), bytes.data(), bytes.size(), error)) return Failed(1, StripPath(dir, j), error);
        // The hash is taken from the bytes in memory, not from the file, so a file that differs
        // from what was encoded fails StripKept.
        const std::string record = RecordText(bytes.size(), Hex(Sha256Of(bytes.data(), bytes.size())));
        if (!WriteFile(RecordPath(dir, j), record.data(), record.size(), error))
            return Failed(1, RecordPath(dir, j), error);
        Step();
        if (run) ++run->rendered;
        ++rendered;
        ++done;
        show();
    }
    return {};
}

}  // namespace veltrin::video
