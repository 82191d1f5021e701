#include "engine/DeepRender.h"

namespace veltrin {

DeepJob DeepJobOf(const View& v, FractalKind kind, int width, int height, bool exact) {
    DeepJob j;
    j.julia = kind == FractalKind::JuliaSet;
    if (v.location) {
        j.re = v.location->re;
        j.im = v.location->im;
        j.radius = v.location->radius;
        j.aspect = v.location->aspect;
        if (j.julia) {
            j.cre = v.location->cre;
            j.cim = v.location->cim;
        }
    }
    if (j.julia) {
        j.cx = v.cx;
        j.cy = v.cy;
    }
    j.limit = v.limit;
    j.width = width;
    j.height = height;
    j.exact = exact;
    return j;
}

DeepPreparation::DeepPreparation(const DeepJob& job, deep::ReferenceCache* cache) : job_(job) {
    worker_ = std::thread([this, cache] {
        auto pic = PrepareDeep(
            job_, cancel_,
            [this](DeepStage stage, double f) {
                stage_.store(static_cast<int>(stage), std::memory_order_relaxed);
                fraction_.store(f, std::memory_order_relaxed);
            },
            cache);
        result_ = std::move(pic);
        done_.store(true, std::memory_order_release);
    });
}

DeepPreparation::~DeepPreparation() { Cancel(); }

void DeepPreparation::Cancel() {
    cancel_.store(true);
    if (worker_.joinable()) worker_.join();
}

std::shared_ptr<const DeepPicture> DeepPreparation::Result() const {
    return Done() ? result_ : nullptr;
}

}  // namespace veltrin
