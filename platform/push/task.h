#pragma once
// Tasks of the push client: each ends completed (with a value), cancelled or failed (with errors).
// Continuations run on the thread that ends the task (the client's own thread), or at once when
// the task has already ended.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/push/error.h"

namespace platform::push {

enum class TaskStatus { Running, Completed, Canceled, Faulted };

template <typename T>
class Task {
  public:
    Task() : state_(std::make_shared<State>()) {}

    TaskStatus Status() const {
        std::lock_guard lock(state_->mutex);
        return state_->status;
    }
    bool IsCompleted() const { return Status() == TaskStatus::Completed; }
    bool IsCanceled() const { return Status() == TaskStatus::Canceled; }
    bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
    bool IsDone() const { return Status() != TaskStatus::Running; }
    // The value of a completed task.
    std::optional<T> Result() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }
    // The errors of a failed task (nested lists as the client reported them).
    std::vector<Error> Errors() const {
        std::lock_guard lock(state_->mutex);
        return state_->errors;
    }
    // Runs `next` with this task once it has ended.
    void ContinueWith(std::function<void(const Task&)> next) const {
        std::unique_lock lock(state_->mutex);
        if (state_->status == TaskStatus::Running) {
            state_->continuations.push_back(std::move(next));
            return;
        }
        lock.unlock();
        next(*this);
    }
    // Blocks until the task has ended (tests and tools).
    void Wait() const {
        std::unique_lock lock(state_->mutex);
        state_->ended.wait(lock, [&] { return state_->status != TaskStatus::Running; });
    }

    // Ending a task (the client's side). Only the first end counts.
    void Complete(T value) const { End(TaskStatus::Completed, std::move(value), {}); }
    void Cancel() const { End(TaskStatus::Canceled, std::nullopt, {}); }
    void Fail(std::vector<Error> errors) const {
        End(TaskStatus::Faulted, std::nullopt, std::move(errors));
    }

  private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable ended;
        TaskStatus status = TaskStatus::Running;
        std::optional<T> value;
        std::vector<Error> errors;
        std::vector<std::function<void(const Task&)>> continuations;
    };

    void End(TaskStatus status, std::optional<T> value, std::vector<Error> errors) const {
        std::vector<std::function<void(const Task&)>> next;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->status != TaskStatus::Running) return;
            state_->status = status;
            state_->value = std::move(value);
            state_->errors = std::move(errors);
            next.swap(state_->continuations);
        }
        state_->ended.notify_all();
        for (auto& fn : next) fn(*this);
    }

    std::shared_ptr<State> state_;
};

// A task with no value.
struct Unit {};
using VoidTask = Task<Unit>;

}  // namespace platform::push
