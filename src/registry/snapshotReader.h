// Reads the application list on a thread of its own, so that the window
// that shows it never waits for the registry or the disk. The window asks
// for a reading and is told (from the worker thread, through the callback:
// post yourself a message) when one is ready to take; it takes it on its own
// thread. A reading is answered twice when any of its entries needs
// checking: the list as read, then the same list checked.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "registry/appList.h"

class SnapshotReader {
public:
    // ready runs on the worker thread each time a snapshot is ready to take.
    explicit SnapshotReader(std::function<void()> ready);
    // Waits for a reading under way to end; nothing is taken then.
    ~SnapshotReader();
    // Asks the worker to end and waits for it at most the time given; true
    // when it has ended. A worker still in a call to the registry or the
    // disk then goes on until that call returns and ends with nothing
    // offered; the reader must outlive it (a caller that leaves it behind
    // lets the process's end end it).
    bool stop(std::chrono::milliseconds patience);
    SnapshotReader(const SnapshotReader&) = delete;
    SnapshotReader& operator=(const SnapshotReader&) = delete;

    // Asks for a reading; requests that arrive while one waits to start are
    // merged into one (a full reading covers a partial one).
    void request(const SnapshotRead& scope);
    // The snapshot of the latest request, read and sorted, once it is ready
    // (checked or not: AppSnapshot::checked); nothing before. A reading that
    // a newer request overtook is dropped, its checks too.
    std::optional<AppSnapshot> take();
    // A request has not been answered yet, or its checks are under way.
    bool busy() const;
    // A snapshot no longer shown, freed on the worker thread.
    void discard(AppSnapshot snapshot);

private:
    void run();
    // Makes the snapshot the one to take, unless a newer request overtook
    // it; last: the request is answered with it. False when overtaken.
    bool offer(AppSnapshot snapshot, std::uint64_t answering, bool last);

    std::function<void()> ready_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t requested_ = 0; // the latest request's number
    std::uint64_t answered_ = 0;  // the request the last finished reading (with its checks) answered
    std::optional<SnapshotRead> pending_;
    std::optional<AppSnapshot> done_;
    std::vector<AppSnapshot> discarded_;
    bool stopping_ = false;
    bool ended_ = false; // the worker has left run()
    // Only the worker touches the cache, and the last snapshot discarded,
    // whose entries the next reading writes over.
    AppListCache cache_;
    AppSnapshot spare_;
    std::thread worker_;
};
