// The pool's hand-off: the calling thread queues entries and places them from the front of the queue
// as they come done; the packing threads take the oldest entry nobody packs yet. Waits are woken by
// the other side, and at a fixed interval while the caller waits, to hand on progress.
#include "archiver/packing_pool.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>
#include <system_error>

#include "archiver/packed_file.h"
#include "format/methods.h"

namespace kvr {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr size_t kNoFailure = std::numeric_limits<size_t>::max();

}  // namespace

struct PackingPool::Job {
  enum class Kind { File, Directory, Unreadable };
  Kind kind = Kind::File;
  size_t index = 0;
  PackedFile entry;                  // name and options for every kind; the rest for files
  MethodEncoder* encoder = nullptr;  // the writer's, for the entry's method
  EntryMetadata info;                // directories
  bool taken = false;                // a thread packs it (or nothing is to be packed)
  bool done = false;
};

// One thread's encoders and ciphers, each made on first use from the writer's (or the caller's).
class PackingPool::Copies {
 public:
  MethodEncoder* Encoder(const MethodEncoder* shared) { return CopyOf(encoders_, shared); }
  EntryEncryptor* Encryptor(const EntryEncryptor* shared) { return CopyOf(encryptors_, shared); }

 private:
  template <typename T>
  using List = std::vector<std::pair<const T*, std::unique_ptr<T>>>;

  template <typename T>
  static T* CopyOf(List<T>& list, const T* shared) {
    if (shared == nullptr) return nullptr;
    for (auto& [from, copy] : list)
      if (from == shared) return copy.get();
    list.emplace_back(shared, shared->Fresh());
    return list.back().second.get();
  }

  List<MethodEncoder> encoders_;
  List<EntryEncryptor> encryptors_;
};

PackingPool::PackingPool(ArchiveWriter& writer, unsigned threads, Placed placed)
    : writer_(writer), placed_(std::move(placed)), failedAt_(kNoFailure) {
  if (threads <= 1 || writer.options_.solid) return;
  for (unsigned i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // the system allows fewer threads: pack with those
    }
  }
  window_ = threads_.size() * kEntriesPerThread;
}

PackingPool::~PackingPool() {
  Stop();
  for (std::thread& thread : threads_) thread.join();
}

void PackingPool::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  workReady_.notify_all();
}

ErrorCode PackingPool::AddFile(const std::string& path, std::string_view name, const EntryWriteOptions& options) {
  auto job = std::make_unique<Job>();
  job->entry.path = path;
  job->entry.name = name;
  job->entry.options = options;
  job->encoder = options.method == method::kStored ? nullptr : writer_.encoders_[options.method];
  if (!Parallel(*job)) return PackHere(std::move(job));
  return Add(std::move(job));
}

ErrorCode PackingPool::AddDirectory(std::string_view name, const EntryMetadata& info,
                                    const EntryWriteOptions& options) {
  auto job = std::make_unique<Job>();
  job->kind = Job::Kind::Directory;
  job->entry.name = name;
  job->entry.options = options;
  job->info = info;
  job->taken = job->done = true;
  return Add(std::move(job));
}

ErrorCode PackingPool::AddUnreadable() {
  auto job = std::make_unique<Job>();
  job->kind = Job::Kind::Unreadable;
  job->taken = job->done = true;
  return Add(std::move(job));
}

ErrorCode PackingPool::Finish() { return PlaceReady(0); }

template <typename Shared>
bool PackingPool::HasCopy(const Shared* shared) {
  if (shared == nullptr) return false;
  for (const auto& [known, copyable] : copyable_)
    if (known == shared) return copyable;
  copyable_.emplace_back(shared, shared->Fresh() != nullptr);
  return copyable_.back().second;
}

bool PackingPool::Parallel(const Job& job) {
  const EntryWriteOptions& options = job.entry.options;
  return !threads_.empty() && (options.method == method::kStored || HasCopy(job.encoder)) &&
         (options.encryptor == nullptr || HasCopy(options.encryptor));
}

ErrorCode PackingPool::Add(std::unique_ptr<Job> job) {
  if (writer_.CheckOpen() != ERR_NONE) return writer_.Error();
  // Room for this one first: at most window_ entries in flight.
  if (window_ != 0 && PlaceReady(window_ - 1) != ERR_NONE) return writer_.Error();
  job->index = added_++;
  {
    const std::lock_guard lock(mutex_);
    inFlight_.push_back(std::move(job));
  }
  workReady_.notify_one();
  return PlaceReady(window_);
}

// Entries that must use the writer's own encoder or cipher: everything before them is placed first.
ErrorCode PackingPool::PackHere(std::unique_ptr<Job> job) {
  if (Finish() != ERR_NONE || writer_.CheckOpen() != ERR_NONE) return writer_.Error();
  writer_.PackFile(job->entry, writer_.OwnTools(job->entry.options));
  job->index = added_++;
  return Place(*job);
}

// Places the entries at the front that are packed, and waits for more while over `keep` are in flight.
ErrorCode PackingPool::PlaceReady(size_t keep) {
  if (writer_.Error() != ERR_NONE) return writer_.Error();
  while (std::unique_ptr<Job> job = TakeFront(keep)) {
    if (Place(*job) != ERR_NONE) return writer_.Error();
  }
  return writer_.Error();
}

std::unique_ptr<PackingPool::Job> PackingPool::TakeFront(size_t keep) {
  std::unique_lock lock(mutex_);
  while (!stop_ && !inFlight_.empty() && !inFlight_.front()->done && inFlight_.size() > keep) {
    jobDone_.wait_for(lock, kProgressInterval);
    lock.unlock();
    ForwardProgress();
    lock.lock();
  }
  if (inFlight_.empty() || !inFlight_.front()->done) return nullptr;
  std::unique_ptr<Job> job = std::move(inFlight_.front());
  inFlight_.pop_front();
  lock.unlock();
  ForwardProgress();
  return job;
}

ErrorCode PackingPool::Place(Job& job) {
  ErrorCode code = ERR_FILE_ACCESS;
  if (job.kind == Job::Kind::File) code = writer_.PlaceFile(job.entry);
  if (job.kind == Job::Kind::Directory) code = writer_.AddDirectory(job.entry.name, job.info, job.entry.options);
  placed_(job.index, code, job.entry.inputError);
  if (writer_.Error() == ERR_NONE) return ERR_NONE;
  Stop();  // nothing after this entry will be placed
  return writer_.Error();
}

void PackingPool::ForwardProgress() {
  if (writer_.options_.progress != nullptr) relay_.Forward(*writer_.options_.progress);
}

PackingPool::Job* PackingPool::NextJob() {
  for (const std::unique_ptr<Job>& job : inFlight_)
    if (!job->taken && job->index < failedAt_) return job.get();
  return nullptr;
}

void PackingPool::Work() {
  Copies copies;
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      workReady_.wait(lock, [&] { return stop_ || (job = NextJob()) != nullptr; });
      if (stop_) return;
      job->taken = true;
    }
    PackedFile& entry = job->entry;
    try {
      PackingTools tools;
      tools.encoder = copies.Encoder(job->encoder);
      tools.progress = writer_.options_.progress != nullptr ? &relay_ : nullptr;
      tools.stop = &stop_;
      entry.options.encryptor = copies.Encryptor(entry.options.encryptor);
      writer_.PackFile(entry, tools);
    } catch (const std::bad_alloc&) {
      entry.failure.Fail(ERR_NO_MEMORY, "out of memory while packing '" + entry.name + "'");
    }
    {
      const std::lock_guard lock(mutex_);
      job->done = true;
      if (entry.failure.Failed()) failedAt_ = std::min(failedAt_, job->index);
    }
    jobDone_.notify_one();
  }
}

}  // namespace kvr
