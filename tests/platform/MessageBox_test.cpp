/*
 * Checks that a MessageRecorder receives ShowMessage texts from the main thread and from a worker
 * thread, in the order they were called.
 */
#include "MessageBox.h"
#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <thread>

TEST(MessageBox, SinkReceivesTextsFromEveryThread) {
    MessageRecorder recorder;
    ShowMessage(QStringLiteral("main"));
    std::thread worker([] { ShowMessage(QStringLiteral("worker")); });
    worker.join();
    EXPECT_EQ(recorder.Texts(), (QStringList{QStringLiteral("main"), QStringLiteral("worker")}));
}
