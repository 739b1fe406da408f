// The printer model in use.
#include "platform/printer.h"

#include <mutex>

namespace platform {

namespace {

// One model for the process, under a lock; callers hold what they were handed.
struct InUse {
    std::mutex lock;
    std::shared_ptr<PrinterMetrics> current = std::make_shared<FixedPitchPrinter>();
};

InUse& Model() {
    static InUse model;
    return model;
}

}  // namespace

std::shared_ptr<const PrinterMetrics> PrinterMetricsInUse() {
    InUse& m = Model();
    const std::lock_guard<std::mutex> hold(m.lock);
    return m.current;
}

std::shared_ptr<PrinterMetrics> SetPrinterMetrics(std::shared_ptr<PrinterMetrics> metrics) {
    if (!metrics) metrics = std::make_shared<FixedPitchPrinter>();
    InUse& m = Model();
    const std::lock_guard<std::mutex> hold(m.lock);
    std::swap(m.current, metrics);
    return metrics;
}

}  // namespace platform
