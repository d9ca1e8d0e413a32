// The connection's cache of prepared statements.
#include <gtest/gtest.h>

#include <cstdio>

#include "TemporaryStore.h"

namespace {

TEST(SqliteConnection, TextsWrittenInOneBufferInTurnAreTwoStatements) {
    TemporaryStore temporary;
    temporary.Open();
    auto connection = temporary.Inspect();
    // A text built at run time, reused for another text at the same address.
    char text[32];
    for (const int value : {1, 2, 1}) {
        std::snprintf(text, sizeof text, "SELECT %d", value);
        auto query = connection->Prepare(text);
        ASSERT_TRUE(query->Step());
        EXPECT_EQ(query->ColumnInt(0), value) << text;
    }
}

}  // namespace
