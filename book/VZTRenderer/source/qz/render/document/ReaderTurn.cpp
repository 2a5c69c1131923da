// The reader's turn: the count of layouts the reader waits for, and the workers' wait for it.
#include "qz/render/document/ReaderTurn.h"

namespace qz {

std::mutex& ReaderTurn::lock() {
    // Kept for the process's life: workers may still wait while statics go away.
    static auto* made = new std::mutex();
    return *made;
}

std::condition_variable& ReaderTurn::changed() {
    static auto* made = new std::condition_variable();
    return *made;
}

ReaderTurn::Scope::Scope() {
    active_.fetch_add(1);
}

ReaderTurn::Scope::~Scope() {
    ReaderTurn::leave();
}

void ReaderTurn::leave() {
    if (active_.fetch_sub(1) == 1) wakeWaiters();
}

void ReaderTurn::wakeWaiters() {
    // Nobody pays for a wake when no worker waits. A waiter counts itself before it looks at the
    // turn and at what interrupts it (sequentially consistent): either it sees the change, or
    // the change sees it waiting.
    if (waiting_.load() == 0) return;
    {
        // Taken so that a waiter between its check and its wait does not miss the change.
        std::lock_guard<std::mutex> guard(lock());
    }
    changed().notify_all();
}

bool ReaderTurn::waitForTurn(const std::function<bool()>& interrupted) {
    if (!busy()) return true;
    std::unique_lock<std::mutex> guard(lock());
    waiting_.fetch_add(1);
    bool turn = true;
    while (busy()) {
        if (interrupted()) {
            turn = false;
            break;
        }
        changed().wait(guard);
    }
    waiting_.fetch_sub(1);
    return turn;
}

}  // namespace qz
