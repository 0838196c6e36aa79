#pragma once
// WorkerThread: a thread created suspended with a list of tasks, started by
// Resume, running its tasks in order on a COM single-threaded apartment, and
// stopped cooperatively: the owner raises the stop flag, wakes the thread if
// it may be blocked, and destroys the WorkerThread, which waits for the end.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "Handle.h"

// An object and one of its operations taking no argument.
class WorkerTask {
public:
    template <class T, void (T::*Operation)()>
    static WorkerTask Bind(T* object)
    {
        return WorkerTask(object, [](void* target) { (static_cast<T*>(target)->*Operation)(); });
    }
    void Run() const { invoke_(object_); }

private:
    using Invoker = void (*)(void*);
    WorkerTask(void* object, Invoker invoke) : object_(object), invoke_(invoke) {}
    void* object_;
    Invoker invoke_;
};

// An object and one of its operations taking the completion code.
class CompletionTask {
public:
    template <class T, void (T::*Operation)(int32_t)>
    static CompletionTask Bind(T* object)
    {
        return CompletionTask(object, [](void* target, int32_t code) { (static_cast<T*>(target)->*Operation)(code); });
    }
    void Run(int32_t code) const { invoke_(object_, code); }

private:
    using Invoker = void (*)(void*, int32_t);
    CompletionTask(void* object, Invoker invoke) : object_(object), invoke_(invoke) {}
    void* object_;
    Invoker invoke_;
};

class WorkerThread {
public:
    // Creates the thread suspended; a failed creation leaves no thread, and
    // Resume and destruction then do nothing.
    explicit WorkerThread(const std::vector<WorkerTask>& tasks);
    // Raises the stop flag and waits for the thread to end. A thread that was
    // never resumed is released without running any task, so this never
    // waits on a thread that cannot end.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // ResumeThread's result: the previous suspend count, or -1 (as DWORD) on failure.
    DWORD Resume();
    // Safe to call from any thread.
    bool IsStopRequested() const { return stopRequested_.load(); }
    void SetStopRequested(bool stop) { stopRequested_.store(stop); }

    // Completion tasks run after all tasks, with the completion code (0
    // unless set). Both may only be changed before Resume.
    void AddCompletionTask(const CompletionTask& task) { completionTasks_.push_back(task); }
    void SetCompletionCode(int32_t code) { completionCode_ = code; }

    DWORD ThreadId() const { return threadId_; }
    bool IsCreated() const { return thread_.IsValid(); }

private:
    static unsigned __stdcall ThreadProcedure(void* argument);
    void RunTasks();

    std::vector<WorkerTask> tasks_;
    std::vector<CompletionTask> completionTasks_;
    int32_t completionCode_ = 0;
    UniqueHandle thread_;
    DWORD threadId_ = 0;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> resumed_{false};
    std::atomic<bool> abandoned_{false};
};

// Waits the given milliseconds on an event nobody signals. Negative
// durations return at once. Returns the wait's result (WAIT_TIMEOUT), or
// WAIT_TIMEOUT without waiting for a negative duration.
DWORD SleepMilliseconds(int milliseconds);
