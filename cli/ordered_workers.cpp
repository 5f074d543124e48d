/*
 * Spreads numbered items over worker threads and hands the results back on the calling thread in
 * item order. Workers take the next free item from a shared board, work on it and mark it done;
 * the caller waits on that board for the item due next, delivers what is ready, passes on an
 * interrupt and ticks. The board and the calls are used by reference, so the workers are joined
 * before the function returns.
 */
#include "cli/ordered_workers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/interrupt.h"

namespace korvane::cli {
namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(200);

// What the calling thread and the workers share, all under one lock.
class ItemBoard {
public:
  ItemBoard(std::size_t count, std::size_t workers) : m_done(count, false), m_busy(workers, false) {}

  // The next item for a worker to take, or false when none is left.
  bool Take(std::size_t worker, std::size_t& item) {
    const std::lock_guard lock(m_mutex);
    if (m_next >= m_done.size())
      return false;
    // Claimed and advanced under the lock, so no two workers get the same item.
    item = m_next++;
    m_busy[worker] = true;
    return true;
  }

  void Done(std::size_t worker, std::size_t item) {
    {
      const std::lock_guard lock(m_mutex);
      m_done[item] = true;
      m_busy[worker] = false;
    }
    // One wake-up is enough, as only the calling thread waits on this condition.
    m_changed.notify_one();
  }

  // Waits a tick at most for the item to be done.
  bool WaitFor(std::size_t item) {
    std::unique_lock lock(m_mutex);
    // The condition is checked under the lock before sleeping, so an item finished before the wait
    // began is not missed.
    return m_changed.wait_for(lock, kTickInterval, [&] { return m_done[item]; });
  }

  bool IsDone(std::size_t item) {
    const std::lock_guard lock(m_mutex);
    return m_done[item];
  }

  bool IsBusy(std::size_t worker) {
    const std::lock_guard lock(m_mutex);
    return m_busy[worker];
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<bool> m_done; // per item
  std::vector<bool> m_busy; // per worker
  std::size_t m_next = 0;
};

void RunOneAfterTheOther(std::size_t from, std::size_t count, const ItemCalls& calls) {
  for (std::size_t item = from; item < count; ++item) {
    calls.work(item);
    calls.deliver(item);
  }
}

std::vector<std::thread> StartWorkers(std::size_t wanted, ItemBoard& board, const ItemCalls& calls) {
  std::vector<std::thread> workers;
  for (std::size_t worker = 0; worker < wanted; ++worker) {
    try {
      workers.emplace_back([&board, &calls, worker] {
        std::size_t item = 0;
        while (board.Take(worker, item)) {
          calls.work(item);
          board.Done(worker, item);
        }
      });
    } catch (const std::system_error&) {
      // Whatever number did start is enough, because items are not assigned to workers beforehand.
      break; // the threads there are do the work
    }
  }
  return workers;
}

void PassInterruptToBusy(ItemBoard& board, std::vector<std::thread>& workers) {
  if (InterruptSignal() == 0)
    return;
  // Runs on every pass of the caller's loop, so a worker that enters another wait after the first
  // signal is sent one again. The handles stay valid because no thread is joined until the loop
  // ends.
  for (std::size_t worker = 0; worker < workers.size(); ++worker)
    if (board.IsBusy(worker))
      PassInterruptTo(workers[worker].native_handle());
}

} // namespace

void RunInItemOrder(std::size_t count, unsigned threads, const ItemCalls& calls) {
  if (threads <= 1 || count <= 1) {
    RunOneAfterTheOther(0, count, calls);
    return;
  }
  ItemBoard board(count, std::min<std::size_t>(threads, count));
  std::vector<std::thread> workers = StartWorkers(std::min<std::size_t>(threads, count), board, calls);
  if (workers.empty()) {
    RunOneAfterTheOther(0, count, calls);
    return;
  }
  for (std::size_t next = 0; next < count;) {
    // The result is not needed: the loop below asks again, and after a timeout it simply delivers
    // nothing.
    board.WaitFor(next);
    // If items 1 and 2 finish while 0 is at work, nothing is delivered; once 0 is done, all three
    // go out in one pass.
    while (next < count && board.IsDone(next))
      calls.deliver(next++);
    PassInterruptToBusy(board, workers);
    if (calls.tick)
      calls.tick();
  }
  for (std::thread& worker : workers)
    worker.join();
}

} // namespace korvane::cli
