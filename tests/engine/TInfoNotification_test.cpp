#include "TInfoNotification.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Makers fill only some fields (a parsed item never gets its state, domain or number): the
// others must keep values that nobody can mistake for real ones.
TEST(TInfoNotification, AFreshRecordHasEmptyTextsNoStateNoNumberAndTheTimeOfItsMaking) {
    const TDateTime before = Now();
    const TInfoNotification record;
    const TDateTime after = Now();
    const std::pair<const char*, QString> texts[] = {
        {"Title", record.GetTitle()}, {"MD5", record.GetMD5()},           {"Description", record.GetDescription()},
        {"URL", record.GetURL()},     {"URLImage", record.GetURLImage()}, {"Domain", record.GetDomain()},
    };
    for (const auto& [field, text] : texts)
        EXPECT_TRUE(text.isEmpty()) << field;
    EXPECT_EQ(record.GetNew(), ItemState::NotSet);
    EXPECT_GE(record.GetDatePub(), before);
    EXPECT_LE(record.GetDatePub(), after);
    // Not a stored item's number (they start at 1), not the update notice's -2, and not the
    // pop-up's -1 for "nothing on display".
    EXPECT_EQ(record.GetID(), 0);
}

}  // namespace
