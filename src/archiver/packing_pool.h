// Packs the files of a non-solid archive on several threads and places them through the writer in
// the order they were added, so that the archive is byte for byte the one a single thread writes.
// Each thread packs with its own copies of the writer's encoders and entry cipher (their Fresh());
// an entry whose encoder or cipher has no copy, and every entry of a solid archive, is packed on the
// calling thread in its turn.
//
// Memory: every thread's encoders, plus at most kEntriesPerThread entries per thread in flight
// (being packed, or packed and waiting for their turn), each holding up to the writer's packed-memory
// bound (the rest waits in a scratch file) and its source file open. A large entry at the head holds
// up the others only that far: then the threads wait for it to be placed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "archiver/archive_writer.h"
#include "archiver/progress_relay.h"

namespace kvr {

class PackingPool {
 public:
  static constexpr size_t kEntriesPerThread = 2;

  // Told of every entry in the order added, on the calling thread, once it is in the archive or left
  // out: `code` is ERR_NONE, ERR_FILE_ACCESS with the reason in `inputError` (empty for an item
  // added with AddUnreadable) when it was left out, else the writer's failure.
  using Placed = std::function<void(size_t index, ErrorCode code, const std::string& inputError)>;

  // `threads` <= 1, or a solid archive: every entry is packed on the calling thread when added.
  PackingPool(ArchiveWriter& writer, unsigned threads, Placed placed);
  // Stops the threads; entries not placed yet are dropped (the archive is then not finished).
  ~PackingPool();
  PackingPool(const PackingPool&) = delete;
  PackingPool& operator=(const PackingPool&) = delete;

  // Each may first place earlier entries, waiting for them to be packed when too many are in flight.
  // They return the writer's failure (the archive cannot go on), else ERR_NONE.
  ErrorCode AddFile(const std::string& path, std::string_view name, const EntryWriteOptions& options);
  ErrorCode AddDirectory(std::string_view name, const EntryMetadata& info, const EntryWriteOptions& options = {});
  // An item the caller could not read: reported as left out in its turn.
  ErrorCode AddUnreadable();
  // Places every entry still in flight.
  ErrorCode Finish();

  // Threads packing (0 when everything is packed on the calling thread).
  size_t Threads() const { return threads_.size(); }

 private:
  struct Job;
  class Copies;

  template <typename Shared>
  bool HasCopy(const Shared* shared);
  bool Parallel(const Job& job);
  ErrorCode Add(std::unique_ptr<Job> job);
  ErrorCode PackHere(std::unique_ptr<Job> job);
  ErrorCode PlaceReady(size_t keep);
  std::unique_ptr<Job> TakeFront(size_t keep);
  ErrorCode Place(Job& job);
  void ForwardProgress();
  void Stop();
  void Work();
  Job* NextJob();

  ArchiveWriter& writer_;
  Placed placed_;
  size_t window_ = 0;  // entries in flight at most
  size_t added_ = 0;
  std::vector<std::pair<const void*, bool>> copyable_;  // encoders and ciphers asked so far

  std::mutex mutex_;  // guards inFlight_, the jobs' taken/done marks and failedAt_
  std::condition_variable workReady_;
  std::condition_variable jobDone_;
  std::deque<std::unique_ptr<Job>> inFlight_;  // in the order added
  size_t failedAt_;                            // the first entry whose packing failed for good
  std::atomic<bool> stop_{false};
  ProgressRelay relay_;
  std::vector<std::thread> threads_;
};

}  // namespace kvr
