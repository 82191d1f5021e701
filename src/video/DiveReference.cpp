/*
 * Settles what the deep engine must compute for a dive's reference, derives from its orbit an
 * iteration limit for each strip, and turns the reference into bytes and back. The same
 * specification goes into computing and restoring, so a decoded reference carries the request a
 * fresh one would. The encoded form is a fixed header, the critical orbit, for a Julia set the
 * centre orbit, and a SHA-256 of what precedes it. Encoder and decoder share no layout table: a
 * field added or moved in one must change in the other and in kHeaderBytes.
 */
#include "video/DiveReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "deep/FloatExp.h"
#include "video/Sha256.h"

namespace veltrin::video {

using deep::CE;

namespace {
// L_j = min(limit, kLimitFactor n + kLimitMargin), n where the strip's
// texels part from the reference.
constexpr std::int64_t kLimitFactor = 16, kLimitMargin = 1024;
}  // namespace

deep::ReferenceSpec ReferenceSpecOf(const StripPart& plan) {
    deep::ReferenceSpec req;
    req.julia = plan.julia;
    req.re = plan.re;
    req.im = plan.im;
    if (plan.julia) {
        req.cre = plan.cre;
        req.cim = plan.cim;
    }
    // A plan asking for fewer than 64 bits still gets 64; a plan asking for 200 gets 200.
    req.bits = std::max<std::int64_t>(plan.referenceBits, 64);
    req.limit = plan.limit;
    // Stopped where the deepest strip's disc, carried along, holds 0.
    req.log2StopRadius = static_cast<double>(plan.topExponent - plan.strips);
    return req;
}

std::shared_ptr<const deep::Reference> ComputeReference(const StripPart& plan, const std::atomic<bool>& cancel,
                                                        const std::function<void(double)>& progress) {
    std::function<void(DeepStage, double)> stage;
    // The stage is dropped and its fraction passed on. Without a callback, stage stays empty.
    if (progress) stage = [&](DeepStage, double f) { progress(f); };
    return deep::ComputeReference(ReferenceSpecOf(plan), cancel, stage);
}

// Strips from FirstFinalStrip on keep the plan's full limit set here; the earlier ones are lowered
// by where their texels part from the reference.
std::vector<std::int32_t> StripLimits(const StripPart& plan, const deep::Reference& ref) {
    std::vector<std::int32_t> limits(static_cast<std::size_t>(plan.strips), plan.limit);
    if (plan.limitRule == LimitRule::Fixed) return limits;
    // log2 |dZ_n| along the orbit the texels start on: by c for the
    // Mandelbrot set (from 0), by the start for a Julia set (from 1).
    const deep::Orbit& o = plan.julia ? ref.Centre() : ref.Critical();
    std::vector<double> log2D;
    log2D.reserve(o.x.size());
    // The derivative follows d = 2 z d + one. For the Mandelbrot set d starts at 0 and gains 1 a
    // step: with c = -2 it runs 0, 1, -3. For a Julia set it starts at 1 and nothing is added.
    CE d = plan.julia ? deep::FromDouble(1, 0) : CE{};
    const CE one = plan.julia ? CE{} : deep::FromDouble(1, 0);
    for (std::size_t n = 0; n < o.x.size(); ++n) {
        // Stored before d is advanced, so entry n belongs to z_n.
        log2D.push_back(deep::Log2Abs(d));
        const CE z = o.fe.empty() ? deep::FromDouble(o.x[n], o.y[n]) : o.fe[n];
        d = deep::Add(deep::Scale2(deep::Mul(z, d)), one);
    }
    const int final = FirstFinalStrip(plan);
    std::int32_t running = 1;
    for (int j = 0; j < final; ++j) {
        // Texels at this strip's inner radius leave the reference's
        // neighbourhood where |dZ_n| rho reaches 1; most escape soon after,
        // and the margin keeps those that take longer.
        const double log2Rho = static_cast<double>(plan.topExponent - j - 1);
        // Stays -1 when the stored orbit ends before the texels part; the strip then keeps the
        // full limit.
        std::int64_t parted = -1;
        for (std::size_t n = 0; n < log2D.size(); ++n) {
            // The logarithms are added, as |dZ_n| rho >= 1 means a sum of at least 0. With
            // topExponent 2, strip 0 has log2Rho 1 and parts at |dZ_n| >= 0.5; strip 9 has -8 and
            // needs 256.
            if (log2D[n] + log2Rho >= 0) {
                parted = static_cast<std::int64_t>(n);
                break;
            }
        }
        std::int64_t l = plan.limit;
        // Parting at n = 100 gives 16 * 100 + 1024 = 2624, or the plan's limit if that is smaller.
        // The cap also makes the later narrowing to 32 bits fit.
        if (parted >= 0) l = std::min<std::int64_t>(plan.limit, kLimitFactor * parted + kLimitMargin);
        // The running maximum keeps the limits non-decreasing with j and at least 1.
        running = std::max<std::int32_t>(running, static_cast<std::int32_t>(l));
        limits[static_cast<std::size_t>(j)] = running;
    }
    return limits;
}

namespace {
constexpr char kMagic[8] = {'V', 'L', 'T', 'R', 'R', 'E', 'F', '2'};
// Keys are padded with blanks or cut to this length, so two keys that agree in their first 64
// bytes count as the same.
constexpr std::size_t kKeyBytes = 64;
// magic, key, bits, shrink, and per orbit: its entries and whether it has
// extended values.
constexpr std::size_t kHeaderBytes = sizeof kMagic + kKeyBytes + 8 + 8 + 4 * 8;

// Appends the bytes of v in the machine's own order. The header calls name T explicitly, so a
// field's width does not depend on the type of its argument.
template <class T>
void Put(std::vector<std::uint8_t>& out, T v) {
    const std::size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

// Copies because p need not be aligned for T. It checks no bounds: the caller must know that
// sizeof(T) bytes are there.
template <class T>
T Get(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Two doubles x and y make 16 bytes; the extended x, y and 64-bit exponent bring an entry to 40.
std::size_t EntryBytes(bool extended) { return extended ? 5 * 8 : 2 * 8; }

void PutOrbit(std::vector<std::uint8_t>& out, const deep::Orbit& o) {
    for (std::size_t i = 0; i < o.x.size(); ++i) {
        Put(out, o.x[i]);
        Put(out, o.y[i]);
        if (o.fe.empty()) continue;
        Put(out, o.fe[i].x);
        Put(out, o.fe[i].y);
        Put(out, o.fe[i].e);
    }
}

// Moves p past the orbit, so the next one is read from where this ended. The count must already
// have been checked against the bytes left.
void GetOrbit(const std::uint8_t*& p, std::uint64_t count, bool extended, deep::Orbit& o) {
    o.x.resize(count);
    o.y.resize(count);
    if (extended) o.fe.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        o.x[i] = Get<double>(p);
        o.y[i] = Get<double>(p + 8);
        if (extended) o.fe[i] = {Get<double>(p + 16), Get<double>(p + 24), Get<std::int64_t>(p + 32)};
        p += EntryBytes(extended);
    }
    // The length counts steps, one fewer than the entries: 5 entries give 4.
    o.len = static_cast<std::int64_t>(count) - 1;
}
}  // namespace

std::vector<std::uint8_t> EncodeReference(const deep::Reference& ref, const std::string& key) {
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
    std::string k = key;
    k.resize(kKeyBytes, ' ');
    out.insert(out.end(), k.begin(), k.end());
    Put<std::int64_t>(out, ref.Bits());
    Put<double>(out, ref.Log2Shrink());
    const bool julia = ref.Req().julia;
    Put<std::uint64_t>(out, ref.Critical().x.size());
    Put<std::uint64_t>(out, ref.Critical().fe.empty() ? 0 : 1);
    // Outside Julia sets the centre count is written as 0, which the decoder compares with the
    // plan's kind.
    Put<std::uint64_t>(out, julia ? ref.Centre().x.size() : 0);
    Put<std::uint64_t>(out, julia && !ref.Centre().fe.empty() ? 1 : 0);
    PutOrbit(out, ref.Critical());
    if (julia) PutOrbit(out, ref.Centre());
    const Digest d = Sha256Of(out.data(), out.size());
    out.insert(out.end(), d.begin(), d.end());
    return out;
}

// The checks run in an order that matters: the size first, so that header and digest can be read,
// then checksum and key, and last the counts, before memory is sized by them.
std::shared_ptr<const deep::Reference> DecodeReference(const std::uint8_t* data, std::size_t size,
                                                       const StripPart& plan, const std::string& key,
                                                       std::string& error) {
    error.clear();
    if (size < kHeaderBytes + SHA256_DIGEST_SIZE || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        error = "not a reference";
        return nullptr;
    }
    const std::size_t body = size - SHA256_DIGEST_SIZE;
    const Digest d = Sha256Of(data, body);
    if (std::memcmp(d.data(), data + body, d.size()) != 0) {
        error = "its checksum does not match";
        return nullptr;
    }
    std::string k = key;
    k.resize(kKeyBytes, ' ');
    if (std::memcmp(data + sizeof kMagic, k.data(), kKeyBytes) != 0) {
        error = "it is another plan's";
        return nullptr;
    }
    const std::uint8_t* p = data + sizeof kMagic + kKeyBytes;
    const std::int64_t bits = Get<std::int64_t>(p);
    const double shrink = Get<double>(p + 8);
    const std::uint64_t nCrit = Get<std::uint64_t>(p + 16), xCrit = Get<std::uint64_t>(p + 24);
    const std::uint64_t nCentre = Get<std::uint64_t>(p + 32), xCentre = Get<std::uint64_t>(p + 40);
    // The six header fields of 8 bytes end here, at byte 120, where the first orbit begins.
    p += 48;
    const std::uint64_t room = body - kHeaderBytes;
    // Counts are compared by division first, so a huge one cannot overflow the products in the
    // last test. The flags are limited to 0 and 1 before they choose an entry size, and !(shrink
    // <= 0) refuses NaN too. Three plain entries need room = 48 exactly.
    if (xCrit > 1 || xCentre > 1 || nCrit < 1 || plan.julia != (nCentre >= 1) || bits < plan.referenceBits ||
        !(shrink <= 0) || nCrit > room / EntryBytes(xCrit) ||
        nCentre > (room - nCrit * EntryBytes(xCrit)) / EntryBytes(xCentre) ||
        nCrit * EntryBytes(xCrit) + nCentre * EntryBytes(xCentre) != room) {
        error = "its header does not match its size";
        return nullptr;
    }
    deep::Orbit crit, centre;
    GetOrbit(p, nCrit, xCrit == 1, crit);
    if (plan.julia) GetOrbit(p, nCentre, xCentre == 1, centre);
    return deep::RestoreReference(ReferenceSpecOf(plan), bits, shrink, std::move(crit), std::move(centre));
}

}  // namespace veltrin::video
