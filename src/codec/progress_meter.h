// Progress reports of a decoder: after every 1 % of the entry, but never more often than every
// 32 KiB, and once more at the end.
#pragma once

#include <cstdint>

#include "codec/decoder.h"

namespace kvr {

class ProgressMeter {
 public:
  static constexpr uint32_t kMinStep = 32768;

  void Start(uint64_t unpackedSize) {
    step_ = uint32_t(unpackedSize / 100);
    if (step_ < kMinStep) step_ = kMinStep;
    produced_ = 0;
    reported_ = 0;
  }
  void Add(uint64_t bytes) { produced_ += bytes; }
  // Reports when a step's worth of bytes has been produced since the last report.
  void Check(DecoderHost& host) {
    if (produced_ - reported_ >= step_) Report(host);
  }
  // Bytes that may still be produced before Check() would report; 0 or less when it is due.
  int64_t UntilReport() const { return int64_t(reported_ + step_) - int64_t(produced_); }
  // Reports whatever has been produced since the last report.
  void Report(DecoderHost& host);

 private:
  uint32_t step_ = kMinStep;
  uint64_t produced_ = 0;
  uint64_t reported_ = 0;
};

inline void ProgressMeter::Report(DecoderHost& host) {
  EntryCounters& counters = host.Counters();
  const int32_t delta = int32_t(produced_ - reported_);
  counters.done += uint64_t(int64_t(delta));
  counters.lastStep = uint32_t(delta);
  host.ReportProgress();
  reported_ = produced_;
}

}  // namespace kvr
