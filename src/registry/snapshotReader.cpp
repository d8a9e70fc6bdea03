#include "registry/snapshotReader.h"

#include <windows.h>

#include <utility>

SnapshotReader::SnapshotReader(std::function<void()> ready) : ready_(std::move(ready))
{
    worker_ = std::thread([this] {
        run();
        std::lock_guard lock(mutex_);
        ended_ = true;
        wake_.notify_all();
    });
}

SnapshotReader::~SnapshotReader()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool SnapshotReader::stop(std::chrono::milliseconds patience)
{
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    if (!wake_.wait_for(lock, patience, [this] { return ended_; })) return false;
    lock.unlock();
    if (worker_.joinable()) worker_.join();
    return true;
}

void SnapshotReader::request(const SnapshotRead& scope)
{
    {
        std::lock_guard lock(mutex_);
        ++requested_;
        if (pending_) {
            pending_->full = pending_->full || scope.full;
            pending_->installerChanged = pending_->installerChanged || scope.installerChanged;
            pending_->places |= scope.places;
        } else {
            pending_ = scope;
        }
    }
    wake_.notify_all();
}

std::optional<AppSnapshot> SnapshotReader::take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(done_, std::nullopt);
}

void SnapshotReader::discard(AppSnapshot snapshot)
{
    {
        std::lock_guard lock(mutex_);
        discarded_.push_back(std::move(snapshot));
    }
    wake_.notify_all();
}

bool SnapshotReader::busy() const
{
    std::lock_guard lock(mutex_);
    return answered_ != requested_ || done_.has_value();
}

void SnapshotReader::run()
{
    // The window comes first: where both want the processor (or, under
    // Wine, its server), the reading waits.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    for (;;) {
        std::optional<SnapshotRead> scope;
        std::uint64_t answering = 0;
        std::vector<AppSnapshot> discarded;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_.has_value() || !discarded_.empty(); });
            if (stopping_) return;
            discarded.swap(discarded_);
            if (pending_) {
                scope = std::exchange(pending_, std::nullopt);
                answering = requested_;
            }
        }
        // The last one is kept for the next reading to write over; the
        // others are freed here, not on the window's thread.
        for (AppSnapshot& snapshot : discarded) spare_ = std::move(snapshot);
        discarded.clear();
        if (!scope) continue;
        AppSnapshot snapshot = readAppSnapshot(cache_, *scope, std::exchange(spare_, AppSnapshot{}));
        snapshot.reading = answering;
        // The list first; the checks, which look at the disk, follow with a
        // second snapshot of the same entries, unless every entry kept the
        // checks of a former reading.
        if (snapshot.checked) {
            offer(std::move(snapshot), answering, true);
            continue;
        }
        const auto overtaken = [this, answering] {
            std::lock_guard lock(mutex_);
            return stopping_ || requested_ != answering;
        };
        // The list is handed over as read, whatever few entries are left to
        // check: a look at the disk may take long. The checks go through the
        // same entries made again from the cache, out of the list's way.
        if (!offer(std::move(snapshot), answering, false)) continue;
        snapshot = cachedAppSnapshot(cache_, std::exchange(spare_, AppSnapshot{}));
        snapshot.reading = answering;
        if (checkAppSnapshot(cache_, snapshot, overtaken)) offer(std::move(snapshot), answering, true);
    }
}

bool SnapshotReader::offer(AppSnapshot snapshot, std::uint64_t answering, bool last)
{
    {
        std::lock_guard lock(mutex_);
        // Overtaken: the next reading answers the newer request.
        if (stopping_ || answering != requested_) return false;
        done_ = std::move(snapshot);
        if (last) answered_ = answering;
    }
    if (ready_) ready_();
    return true;
}
