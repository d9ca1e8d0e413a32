/*
 * Tests TThread through a subclass whose Execute records the thread it runs on and may throw,
 * paired with an end handler that records when and where it ran. Arm must be called before Start:
 * it binds the handler to a QObject context and makes the thread delete itself when it ends. Each
 * test then runs the Qt event loop until the destructor has marked the shared Trace, so every
 * check reads state that outlives the thread object.
 */
#include "TThread.h"
#include "EventLoopWait.h"
#include "Exception.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// What a test thread saw and did; outlives the self-deleting thread object.
struct Trace {
    // Atomic because Execute sets it on the worker thread while tests may read it on the main
    // thread with no other synchronisation.
    std::atomic<bool> executed{false};
    std::thread::id executeThread;
    std::thread::id handlerThread;
    bool handlerRan = false;
    bool executedBeforeHandler = false;
    bool deleted = false;
    bool fatalSeenByHandler = false;
};

class RecordingThread : public TThread {
public:
    RecordingThread(bool createSuspended, Trace& trace, bool raise = false)
        : TThread(createSuspended), trace(trace), raise(raise) {}
    ~RecordingThread() override { trace.deleted = true; }

protected:
    void Execute() override {
        // A name longer than fifteen bytes checks that NameThread does not make Execute fail on
        // it.
        NameThread("a name longer than fifteen bytes");
        trace.executeThread = std::this_thread::get_id();
        trace.executed = true;
        if (raise) {
            // This throw is the failure that the end handler must see through FatalException.
            throw Exception(QStringLiteral("échec voulu"));
        }
    }

private:
    Trace& trace;
    bool raise;
};

class TThreadTest : public ::testing::Test {
protected:
    // One QCoreApplication serves the whole suite; argc and argv are static because Qt keeps
    // references to them for the application's lifetime.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "TThread_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }

    // The handler captures trace by reference, which stays valid because each test's Trace
    // outlives its wait for trace.deleted.
    void Arm(RecordingThread* thread, Trace& trace, QObject* context) {
        thread->SetOnTerminate(context, [&trace](TThread* sender) {
            trace.handlerRan = true;
            trace.handlerThread = std::this_thread::get_id();
            trace.executedBeforeHandler = trace.executed;
            // Read inside the handler, before the self-deleting object is freed.
            trace.fatalSeenByHandler = sender->FatalException() != nullptr;
        });
        thread->SetFreeOnTerminate(true);
    }

    QObject context;
};

TEST_F(TThreadTest, EndHandlerRunsOnTheMainThreadAfterExecuteThenTheObjectIsFreed) {
    // Both an Execute that returns and one that throws must end the same way: the handler runs on
    // the main thread after Execute, then the object is deleted.
    for (bool raise : {false, true}) {
        Trace trace;
        auto* thread = new RecordingThread(true, trace, raise);
        Arm(thread, trace, &context);
        thread->Start();
        ASSERT_TRUE(ProcessEventsUntil([&] { return trace.deleted; })) << "raise " << raise;
        EXPECT_TRUE(trace.handlerRan);
        EXPECT_TRUE(trace.executedBeforeHandler);
        EXPECT_EQ(trace.handlerThread, std::this_thread::get_id());
        EXPECT_NE(trace.executeThread, std::this_thread::get_id());
        EXPECT_EQ(trace.fatalSeenByHandler, raise);
    }
}

TEST_F(TThreadTest, NothingRunsBeforeStart) {
    Trace trace;
    auto* thread = new RecordingThread(true, trace);
    Arm(thread, trace, &context);
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QCoreApplication::processEvents();
    EXPECT_FALSE(trace.executed);
    // The thread never started, so the test deletes it; FreeOnTerminate frees only a thread that
    // ends.
    EXPECT_FALSE(thread->Started());
    delete thread;
}

TEST_F(TThreadTest, ThreadMadeRunningStartsOnlyAfterItsCreatorHasArmedIt) {
    Trace trace;
    auto* thread = new RecordingThread(false, trace);
    Arm(thread, trace, &context);
    // Though created running, the thread has not run Execute right after Arm, and the handler set
    // after construction still runs.
    EXPECT_FALSE(trace.executed);
    ASSERT_TRUE(ProcessEventsUntil([&] { return trace.deleted; }));
    EXPECT_TRUE(trace.handlerRan);
}

TEST_F(TThreadTest, ThreadIsFreedWithoutItsHandlerWhenTheContextIsGone) {
    Trace trace;
    auto* thread = new RecordingThread(true, trace);
    {
        // Destroying the context before Start drops the handler, yet the thread still frees itself
        // when it ends.
        QObject shortLivedContext;
        Arm(thread, trace, &shortLivedContext);
    }
    thread->Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return trace.deleted; }));
    EXPECT_FALSE(trace.handlerRan);
}

TEST_F(TThreadTest, SecondStartRaises) {
    Trace trace;
    auto* thread = new RecordingThread(true, trace);
    Arm(thread, trace, &context);
    thread->Start();
    // A second Start raises, and the first run still ends with the object freed.
    EXPECT_THROW(thread->Start(), Exception);
    ASSERT_TRUE(ProcessEventsUntil([&] { return trace.deleted; }));
}

}  // namespace
