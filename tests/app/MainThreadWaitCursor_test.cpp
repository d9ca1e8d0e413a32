/*
 * Checks that ShowWaitCursorOnMainThread, called from a worker thread, only queues the change. The
 * wait cursor appears once the main thread processes events, and a later false request removes it
 * the same way.
 */
#include "MainThreadWaitCursor.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

TEST(MainThreadWaitCursor, WorkerRequestsChangeTheCursorOnTheMainThreadOnly) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    std::thread worker([] { ShowWaitCursorOnMainThread(true); });
    worker.join();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // queued, not changed by the worker
    QCoreApplication::processEvents();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    std::thread restorer([] { ShowWaitCursorOnMainThread(false); });
    restorer.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
