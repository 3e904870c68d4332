#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "cloudstorage/OperationQueue.h"
#include "protocol/VLOperation.h"

TEST(OperationQueue, RunsAtMostThreeAtOnceAndSkipsCancelledOnes)
{
    std::atomic<int> running = 0, ran = 0;
    std::atomic<bool> release = false;
    {
        OperationQueue queue(3);
        std::vector<std::shared_ptr<VLOperation>> operations;
        for (int i = 0; i < 6; ++i) {
            auto operation = std::make_shared<VLOperation>();
            operations.push_back(operation);
            queue.addOperation(operation, [&] {
                ++running;
                ++ran;
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --running;
            });
        }
        while (running < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(queue.operationCount(), 6u);
        EXPECT_TRUE(queue.contains(operations[0].get())) << "running";
        EXPECT_TRUE(queue.contains(operations[4].get())) << "waiting";
        operations[5]->cancel(); // still waiting: never runs
        release = true;
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(queue.peakConcurrency(), 3u);
        EXPECT_EQ(queue.operationCount(), 0u);
        for (const auto& operation : operations)
            EXPECT_FALSE(queue.contains(operation.get())) << "ran to its end, or dropped unrun";
    }
    EXPECT_EQ(ran, 5);
}
