#include "TempStore.h"

#include "core/store/Schema.h"

#include <gtest/gtest.h>

using namespace norvex;

TEST(Store, FreshStoreHasDeliveredRows) {
    test::TempStore store;
    EXPECT_EQ(store.db().scalar("SELECT name FROM mber WHERE id = ?", {QString(kWalkInCardNumber)}).toString(),
              QString(kWalkInName));
}
