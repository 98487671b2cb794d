#include "platform/link/link_store.h"

#include <gtest/gtest.h>

#include "platform/base/test_folder.h"

namespace pellory::link {
namespace {

// Only the newest delivered identities are kept: a repeat of one beyond the bound is taken as new (its
// sender had it acknowledged long before), a recent repeat is still known, and the file stays bounded.
TEST(LinkStore, RemembersOnlyTheNewestDeliveredIdentities) {
  base::TestFolder folder;
  const std::filesystem::path file = folder.path() / "phone.sqlite";
  {
    auto store = LinkStore::open(file, 3).value();
    for (const char* identity : {"w:1", "w:2", "w:3", "w:4"})
      ASSERT_TRUE(store->recordDelivered(identity).ok());
    ASSERT_TRUE(store->recordDelivered("w:4").ok()) << "a repeat adds no row";
  }
  auto reopened = LinkStore::open(file, 3).value();
  EXPECT_FALSE(reopened->wasDelivered("w:1")) << "beyond the bound";
  for (const char* identity : {"w:2", "w:3", "w:4"})
    EXPECT_TRUE(reopened->wasDelivered(identity)) << identity;
  ASSERT_TRUE(reopened->recordDelivered("w:5").ok());
  EXPECT_FALSE(reopened->wasDelivered("w:2"));
  EXPECT_TRUE(reopened->wasDelivered("w:3"));
}

}  // namespace
}  // namespace pellory::link
