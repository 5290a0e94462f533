// The alternative addresses the window reloads while the monitor reads them.
#include "alt_address_book.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace korvale {
namespace {

using Urls = std::vector<std::string>;

// For returns a station's alternatives as stored. Addresses puts the list's own address first and
// follows it with the alternatives, without repeating it. For example, a0 with stored [b1, a0]
// gives [a0, b1], and a station with none gives just a0.
TEST(AltAddressBook, GivesTheStationsAlternativesAndTheListsAddressFirst) {
    AltAddressBook book;
    EXPECT_EQ(book.For("100001"), Urls{});
    EXPECT_EQ(book.Addresses("100001", "http://a.example/0"), Urls{"http://a.example/0"});

    book.Replace({{"100001", {"http://b.example/1", "http://a.example/0"}}});
    EXPECT_EQ(book.For("100001"), (Urls{"http://b.example/1", "http://a.example/0"}));
    EXPECT_EQ(book.For("100002"), Urls{});
    EXPECT_EQ(book.Addresses("100001", "http://a.example/0"),
              (Urls{"http://a.example/0", "http://b.example/1"}));

    book.Replace({});
    EXPECT_EQ(book.For("100001"), Urls{});
}

// A writer thread swaps between two lists 500 times while this thread reads. Each read must equal
// one whole list, never a mix of the two.
TEST(AltAddressBook, AReaderSeesTheOldListOrTheNewWhileTheWindowReloads) {
    AltAddressBook book;
    const Urls before{"http://old.example/1", "http://old.example/2"};
    const Urls after{"http://new.example/1"};
    book.Replace({{"100001", before}});
    std::thread reloader([&] {
        for (int i = 0; i < 500; ++i)
            book.Replace({{"100001", i % 2 == 0 ? after : before}});
    });
    for (int i = 0; i < 500; ++i) {
        const Urls seen = book.For("100001");
        ASSERT_TRUE(seen == before || seen == after);
    }
    reloader.join();
}

}  // namespace
}  // namespace korvale
