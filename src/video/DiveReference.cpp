#include "video/DiveReference.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "video/Sha256.h"

namespace veltrin::video {

using deep::CE;

namespace {

constexpr double kEscape = 100000.0;  // the kernels' escape bound
constexpr double kFlush = 0x1p-1000;  // below: 0 in the double copy
// An orbit holds at most 1 GiB; texels rebase at its end and go on exactly.
constexpr std::int64_t kOrbitBytes = std::int64_t{1} << 30;
constexpr std::int64_t kPerIteration = 2 * sizeof(double) + sizeof(CE);
// L_j = min(limit, kLimitFactor n + kLimitMargin), n where the texels part
// from the reference.
constexpr std::int64_t kLimitFactor = 8, kLimitMargin = 1024;

CE CEOf(const mpfr_t re, const mpfr_t im) {
    long er = 0, ei = 0;
    const double mr = mpfr_get_d_2exp(&er, re, MPFR_RNDN);
    const double mi = mpfr_get_d_2exp(&ei, im, MPFR_RNDN);
    if (mr == 0 && mi == 0) return {};
    if (mr == 0) return deep::Normalize(0, mi, ei);
    if (mi == 0) return deep::Normalize(mr, 0, er);
    const long e = std::max(er, ei);
    return deep::Normalize(mr * deep::Pow2(er - e), mi * deep::Pow2(ei - e), e);
}

double Flushed(double v) { return std::fabs(v) < kFlush ? 0.0 : v; }

bool ReadText(mpfr_t x, const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    mpfr_strtofr(x, text.c_str(), &end, 10, MPFR_RNDN);
    return end && *end == '\0' && mpfr_number_p(x);
}

// The orbit from z0 under c; with derivative, log2 |dZ_n| along it.
bool Orbit(const mpfr_t cr, const mpfr_t ci, const mpfr_t z0r, const mpfr_t z0i, bool julia, std::int64_t limit,
           double log2Radius, mpfr_prec_t bits, const std::atomic<bool>& cancel,
           const std::function<void(double)>& progress, double from, double to, RefOrbit& o,
           std::vector<double>* derivative) {
    mpfr_t zr, zi, t1, t2, t3;
    mpfr_inits2(bits, zr, zi, t1, t2, t3, static_cast<mpfr_ptr>(nullptr));
    mpfr_set(zr, z0r, MPFR_RNDN);
    mpfr_set(zi, z0i, MPFR_RNDN);
    const bool fromZero = mpfr_zero_p(z0r) && mpfr_zero_p(z0i);
    CE d = julia && !fromZero ? deep::FromDouble(1, 0) : CE{};
    const CE one = julia ? CE{} : deep::FromDouble(1, 0);
    const std::int64_t longest = std::min(limit, kOrbitBytes / kPerIteration);
    bool done = true;
    for (std::int64_t n = 0;; ++n) {
        const double x = mpfr_get_d(zr, MPFR_RNDN), y = mpfr_get_d(zi, MPFR_RNDN);
        o.x.push_back(Flushed(x));
        o.y.push_back(Flushed(y));
        const CE c = CEOf(zr, zi);
        o.fe.push_back(c);
        if (derivative) derivative->push_back(deep::Log2Abs(d));
        // The deepest disc carried along to first order holds 0 here.
        if (n > 0 && deep::Log2Abs(c) < log2Radius + std::max(0.0, deep::Log2Abs(d))) break;
        d = deep::Add(deep::Scale2(deep::Mul(c, d)), one);
        const double sum = julia ? std::fabs(x) + std::fabs(y) : x * x + y * y;
        if (!(sum < kEscape) || n >= longest) break;
        mpfr_sqr(t1, zr, MPFR_RNDN);
        mpfr_sqr(t2, zi, MPFR_RNDN);
        mpfr_mul(t3, zr, zi, MPFR_RNDN);
        mpfr_sub(zr, t1, t2, MPFR_RNDN);
        mpfr_add(zr, zr, cr, MPFR_RNDN);
        mpfr_mul_2ui(t3, t3, 1, MPFR_RNDN);
        mpfr_add(zi, t3, ci, MPFR_RNDN);
        if ((n & 1023) == 1023) {
            if (cancel.load(std::memory_order_relaxed)) {
                done = false;
                break;
            }
            if (progress) progress(from + (to - from) * static_cast<double>(n) / static_cast<double>(longest));
        }
    }
    o.len = static_cast<std::int64_t>(o.x.size()) - 1;
    mpfr_clears(zr, zi, t1, t2, t3, static_cast<mpfr_ptr>(nullptr));
    return done;
}

}  // namespace

std::optional<DiveReference> ComputeReference(const StripPart& plan, const std::atomic<bool>& cancel,
                                              const std::function<void(double)>& progress) {
    const mpfr_prec_t bits = std::max<long>(plan.referenceBits, 64);
    const double log2Radius = static_cast<double>(plan.topExponent - plan.strips);
    DiveReference ref;
    ref.julia = plan.julia;
    mpfr_t cr, ci, zr, zi, zero;
    mpfr_inits2(bits, cr, ci, zr, zi, zero, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_zero(zero, 1);
    bool ok = ReadText(zr, plan.re) && ReadText(zi, plan.im);
    if (ok && plan.julia) {
        ok = ReadText(cr, plan.cre) && ReadText(ci, plan.cim);
        if (ok) {
            mpfr_add(zr, zr, cr, MPFR_RNDN);
            mpfr_add(zi, zi, ci, MPFR_RNDN);
            ok = Orbit(cr, ci, zr, zi, true, plan.limit, log2Radius, bits, cancel, progress, 0, 0.5, ref.centre,
                       &ref.log2Derivative) &&
                 Orbit(cr, ci, zero, zero, true, plan.limit, log2Radius, bits, cancel, progress, 0.5, 1, ref.crit,
                       nullptr);
        }
    } else if (ok) {
        ok = Orbit(zr, zi, zero, zero, false, plan.limit, log2Radius, bits, cancel, progress, 0, 1, ref.crit,
                   &ref.log2Derivative);
    }
    mpfr_clears(cr, ci, zr, zi, zero, static_cast<mpfr_ptr>(nullptr));
    if (!ok) return std::nullopt;
    if (progress) progress(1);
    return ref;
}

std::vector<std::int32_t> StripLimits(const StripPart& plan, const DiveReference& ref) {
    std::vector<std::int32_t> limits(static_cast<std::size_t>(plan.strips), plan.limit);
    if (plan.limitRule == LimitRule::Fixed) return limits;
    const int final = FirstFinalStrip(plan);
    const std::vector<double>& d = ref.log2Derivative;
    std::int32_t running = 1;
    for (int j = 0; j < final; ++j) {
        // Texels at this strip's inner radius leave the reference's
        // neighbourhood where |dZ_n| rho reaches 1; most escape soon after,
        // and the margin keeps those that take longer.
        const double log2Rho = static_cast<double>(plan.topExponent - j - 1);
        std::int64_t parted = -1;
        for (std::size_t n = 0; n < d.size(); ++n) {
            if (d[n] + log2Rho >= 0) {
                parted = static_cast<std::int64_t>(n);
                break;
            }
        }
        std::int64_t l = plan.limit;
        if (parted >= 0) l = std::min<std::int64_t>(plan.limit, kLimitFactor * parted + kLimitMargin);
        running = std::max<std::int32_t>(running, static_cast<std::int32_t>(l));
        limits[static_cast<std::size_t>(j)] = running;
    }
    return limits;
}

namespace {
constexpr char kMagic[8] = {'V', 'L', 'T', 'R', 'R', 'E', 'F', '1'};
constexpr std::size_t kKeyBytes = 64;
constexpr std::size_t kHeaderBytes = sizeof kMagic + kKeyBytes + 8 + 8 + 8 + 8;
constexpr std::size_t kEntryBytes = 5 * 8;

template <class T>
void Put(std::vector<std::uint8_t>& out, T v) {
    const std::size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

template <class T>
T Get(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void PutOrbit(std::vector<std::uint8_t>& out, const RefOrbit& o) {
    for (std::size_t i = 0; i < o.x.size(); ++i) {
        Put(out, o.x[i]);
        Put(out, o.y[i]);
        Put(out, o.fe[i].x);
        Put(out, o.fe[i].y);
        Put(out, o.fe[i].e);
    }
}

void GetOrbit(const std::uint8_t*& p, std::uint64_t count, RefOrbit& o) {
    o.x.resize(count);
    o.y.resize(count);
    o.fe.resize(count);
    for (std::uint64_t i = 0; i < count; ++i, p += kEntryBytes) {
        o.x[i] = Get<double>(p);
        o.y[i] = Get<double>(p + 8);
        o.fe[i] = {Get<double>(p + 16), Get<double>(p + 24), Get<std::int64_t>(p + 32)};
    }
    o.len = static_cast<std::int64_t>(count) - 1;
}
}  // namespace

std::vector<std::uint8_t> EncodeReference(const DiveReference& ref, const std::string& key) {
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
    std::string k = key;
    k.resize(kKeyBytes, ' ');
    out.insert(out.end(), k.begin(), k.end());
    Put<std::uint64_t>(out, ref.julia ? 1 : 0);
    Put<std::uint64_t>(out, ref.crit.x.size());
    Put<std::uint64_t>(out, ref.julia ? ref.centre.x.size() : 0);
    Put<std::uint64_t>(out, ref.log2Derivative.size());
    PutOrbit(out, ref.crit);
    if (ref.julia) PutOrbit(out, ref.centre);
    for (const double d : ref.log2Derivative) Put(out, d);
    const Digest d = Sha256Of(out.data(), out.size());
    out.insert(out.end(), d.begin(), d.end());
    return out;
}

std::optional<DiveReference> DecodeReference(const std::uint8_t* data, std::size_t size, const std::string& key,
                                             std::string& error) {
    error.clear();
    if (size < kHeaderBytes + SHA256_DIGEST_SIZE || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        error = "not a reference";
        return std::nullopt;
    }
    const std::size_t body = size - SHA256_DIGEST_SIZE;
    const Digest d = Sha256Of(data, body);
    if (std::memcmp(d.data(), data + body, d.size()) != 0) {
        error = "its checksum does not match";
        return std::nullopt;
    }
    std::string k = key;
    k.resize(kKeyBytes, ' ');
    if (std::memcmp(data + sizeof kMagic, k.data(), kKeyBytes) != 0) {
        error = "it is another plan's";
        return std::nullopt;
    }
    const std::uint8_t* p = data + sizeof kMagic + kKeyBytes;
    const std::uint64_t julia = Get<std::uint64_t>(p);
    const std::uint64_t nCrit = Get<std::uint64_t>(p + 8);
    const std::uint64_t nCentre = Get<std::uint64_t>(p + 16);
    const std::uint64_t nDeriv = Get<std::uint64_t>(p + 24);
    p += 32;
    const std::uint64_t room = (body - kHeaderBytes) / kEntryBytes;
    const std::uint64_t first = julia == 1 ? nCentre : nCrit;  // the orbit texels start on
    if (julia > 1 || nCrit < 1 || (julia == 1) != (nCentre >= 1) || nCrit > room || nCentre > room - nCrit ||
        nDeriv != first || (nCrit + nCentre) * kEntryBytes + nDeriv * 8 != body - kHeaderBytes) {
        error = "its header does not match its size";
        return std::nullopt;
    }
    DiveReference ref;
    ref.julia = julia == 1;
    GetOrbit(p, nCrit, ref.crit);
    if (ref.julia) GetOrbit(p, nCentre, ref.centre);
    ref.log2Derivative.resize(nDeriv);
    for (std::uint64_t i = 0; i < nDeriv; ++i, p += 8) ref.log2Derivative[i] = Get<double>(p);
    return ref;
}

}  // namespace veltrin::video
