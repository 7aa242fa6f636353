#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "model/Descriptor.h"

namespace {

using tesqa::Descriptor;

int OpenNull() {
  return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

// A descriptor is closed once, by whichever owner holds it last. A second close
// would close the file the system gave the same number meanwhile (it hands out
// the lowest free number), which is how the test would see it.
TEST(Descriptor, IsClosedOnceWhicheverHandsItPasses) {
  struct Case {
    const char* name;
    std::function<void(Descriptor&)> pass;  // ends with the descriptor closed
  };
  const Case cases[] = {
      {"moved into an owner that goes", [](Descriptor& d) { Descriptor(std::move(d)); }},
      {"moved over an owner that goes",
       [](Descriptor& d) {
         Descriptor other;
         other = std::move(d);
       }},
      {"moved over an owner of another descriptor",
       [](Descriptor& d) {
         Descriptor other(OpenNull());
         const int its = other.get();
         other = std::move(d);
         EXPECT_FALSE(IsOpen(its)) << "the descriptor moved over was not closed";
       }},
      {"closed by Reset", [](Descriptor& d) { EXPECT_TRUE(d.Reset()); }},
      {"released and closed by hand", [](Descriptor& d) { ::close(d.Release()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Descriptor> owner(std::in_place, OpenNull());
    const int number = owner->get();
    ASSERT_TRUE(IsOpen(number));
    c.pass(*owner);
    EXPECT_FALSE(owner->valid());
    ASSERT_FALSE(IsOpen(number)) << "not closed";
    const int reused = OpenNull();
    ASSERT_EQ(reused, number);
    owner->Reset();
    owner.reset();
    EXPECT_TRUE(IsOpen(reused)) << "closed a second time";
    ::close(reused);
  }
}

TEST(Descriptor, SaysWhenTheSystemRefusedItsClose) {
  Descriptor kept(OpenNull());
  {
    Descriptor same(kept.get());  // a second owner: the fault the class is there to prevent
    EXPECT_TRUE(same.Reset());
  }
  EXPECT_FALSE(kept.Reset());
  EXPECT_FALSE(kept.valid());
}

}  // namespace
