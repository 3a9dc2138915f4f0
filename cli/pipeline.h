// A small bounded pipeline for multi-frame work: one reader thread takes the
// inputs in order, a pool of workers draws the frames, and the calling thread
// writes them in order. At most `window` frames are in flight at once (read
// but not yet written), so memory stays bounded whatever the clip's length.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host_layer/errors.h"

namespace erasefx::cli {

template <class Job>
class OrderedPipeline {
 public:
  using ReadStep = std::function<bool(Job&)>;  // false at the end
  using WorkStep = std::function<void(Job&)>;
  using WriteStep = std::function<void(Job&)>;

  // Runs until the reader ends or a step throws; the first exception is
  // rethrown on the calling thread once every thread has stopped.
  static void Run(int workers, ReadStep read, WorkStep work, WriteStep write) {
    OrderedPipeline pipeline(workers < 1 ? 1 : workers);
    pipeline.RunAll(read, work, write);
  }

 private:
  explicit OrderedPipeline(int workers)
      : workers_(workers), window_(static_cast<int64_t>(workers) * 2 + 2) {}

  void Fail(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = error;
    stop_ = true;
    changed_.notify_all();
  }

  void ReadLoop(const ReadStep& read) {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock,
                      [&] { return stop_ || nextRead_ - nextWrite_ < window_; });
        if (stop_) return;
      }
      auto job = std::make_unique<Job>();
      bool more = false;
      try {
        more = read(*job);
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      if (!more) {
        readerDone_ = true;
        changed_.notify_all();
        return;
      }
      todo_.emplace_back(nextRead_++, std::move(job));
      changed_.notify_all();
    }
  }

  void WorkLoop(const WorkStep& work) {
    for (;;) {
      std::pair<int64_t, std::unique_ptr<Job>> item;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || !todo_.empty() || readerDone_; });
        if (stop_ || todo_.empty()) return;
        item = std::move(todo_.front());
        todo_.pop_front();
      }
      try {
        work(*item.second);
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      done_.emplace(item.first, std::move(item.second));
      changed_.notify_all();
    }
  }

  void WriteLoop(const WriteStep& write) {
    for (;;) {
      std::unique_ptr<Job> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
          return stop_ || done_.count(nextWrite_) != 0 ||
                 (readerDone_ && nextWrite_ == nextRead_);
        });
        if (stop_ || done_.count(nextWrite_) == 0) return;
        auto found = done_.find(nextWrite_);
        job = std::move(found->second);
        done_.erase(found);
      }
      try {
        write(*job);
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
      job.reset();
      std::lock_guard<std::mutex> lock(mutex_);
      ++nextWrite_;
      changed_.notify_all();
    }
  }

  void RunAll(const ReadStep& read, const WorkStep& work, const WriteStep& write) {
    // Every thread started is joined on every path: a thread the system
    // cannot give stops the run, and those already running stop with it.
    std::vector<std::thread> threads;
    try {
      threads.emplace_back([&] { ReadLoop(read); });
      for (int i = 0; i < workers_; ++i)
        threads.emplace_back([&] { WorkLoop(work); });
    } catch (const std::system_error& error) {
      Fail(std::make_exception_ptr(hosting::Failure(
          "cannot start " + std::to_string(workers_ + 1) + " threads (" +
          std::to_string(threads.size()) + " started: " + error.code().message() +
          "); give fewer with --threads")));
    }
    WriteLoop(write);
    {
      // The writer may have stopped on its own error; make sure all others do.
      std::lock_guard<std::mutex> lock(mutex_);
      if (!(readerDone_ && nextWrite_ == nextRead_)) stop_ = true;
      changed_.notify_all();
    }
    for (std::thread& thread : threads) thread.join();
    if (error_) std::rethrow_exception(error_);
  }

  const int workers_;
  const int64_t window_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<int64_t, std::unique_ptr<Job>>> todo_;
  std::map<int64_t, std::unique_ptr<Job>> done_;
  int64_t nextRead_ = 0;
  int64_t nextWrite_ = 0;
  bool readerDone_ = false;
  bool stop_ = false;
  std::exception_ptr error_;
};

}  // namespace erasefx::cli
