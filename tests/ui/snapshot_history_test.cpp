// The undo history's compact snapshots give back every step's text exactly, whatever order of
// pushes, replacements, truncations and drops made it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ui/snapshot_history.h"

namespace {

// A document of a few hundred lines, as a skin's text is.
std::u16string Document(int lines)
{
    std::u16string text;
    for (int i = 0; i < lines; ++i)
        text += u"Key" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"=12,34\r\n";
    return text;
}

// An edit of the kind the editor makes: a few characters changed, added or removed somewhere,
// now and then at the very start or end, now and then the whole text replaced.
std::u16string Edited(std::u16string text, std::mt19937& random)
{
    auto below = [&](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    switch (below(6)) {
    case 0:
        return Document(static_cast<int>(below(40)));
    case 1:
        return text + u"x";
    case 2:
        return text.empty() ? text : text.substr(1);
    default: {
        const std::size_t at = below(text.size() + 1);
        const std::size_t removed = std::min(below(8), text.size() - at);
        return text.replace(at, removed, std::u16string(below(5), u'0' + static_cast<char16_t>(below(10))));
    }
    }
}

TEST(SnapshotHistory, EveryStepReadsBackAsItWasAfterAnyOrderOfChanges)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        std::mt19937 random(seed);
        SnapshotHistory history;
        std::vector<std::u16string> model{Document(300)};
        history.Reset(model[0]);
        for (int op = 0; op < 600; ++op) {
            const unsigned choice = random() % 10;
            if (choice < 6) {
                model.push_back(Edited(model.back(), random));
                history.Push(model.back());
            } else if (choice == 6) {
                model.back() = Edited(model.back(), random);
                history.ReplaceNewest(model.back());
            } else if (choice == 7 && model.size() > 1) {
                model.resize(1 + random() % model.size());
                history.Truncate(model.size());
            } else if (choice == 8 && model.size() > 1) {
                model.erase(model.begin());
                history.DropOldest();
            } else {
                const std::size_t i = random() % model.size();
                ASSERT_TRUE(history.Holds(i, model[i])) << "seed " << seed << ", op " << op;
            }
            ASSERT_EQ(history.Size(), model.size());
        }
        for (std::size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(history.At(i), model[i]) << "seed " << seed << ", step " << i;
    }
}

TEST(SnapshotHistory, SmallChangesToALargeTextCostLittleAndTheCostStaysWhileOldStepsGo)
{
    std::u16string text = Document(400);
    SnapshotHistory history;
    history.Reset(text);
    std::size_t full = 0;
    for (int i = 0; i < 5000; ++i) {
        text[static_cast<std::size_t>(i * 7) % text.size()] = u'0' + static_cast<char16_t>(i % 10);
        history.Push(text);
        if (history.Size() > 1000)
            history.DropOldest();
        if (i == 999)
            full = history.StoredCharacters();
    }
    // A thousand whole copies would hold a thousand times the text; the differences and a
    // whole text every few steps hold a small part of that, and no more once the oldest steps
    // are dropped as new ones come.
    EXPECT_LT(full, text.size() * 1000 / 20);
    EXPECT_LE(history.StoredCharacters(), full + 2 * text.size());
    EXPECT_TRUE(history.Holds(999, text));
    EXPECT_FALSE(history.Holds(0, text));
}

} // namespace

namespace {

// The oldest steps go first once the history holds too many or its texts take more than the
// budget; what stays reads back exactly, and the newest step stays whatever its size.
TEST(SnapshotHistory, DropsTheOldestBeyondItsStepsOrItsBytes)
{
    struct Row {
        const char* what;
        std::size_t maxSteps, maxBytes;
        std::size_t kept; // of 200 steps
    } const rows[] = {
        {"the step count binds", 50, std::size_t{1} << 30, 50},
        {"nothing binds", 1000, std::size_t{1} << 30, 200},
        {"the bytes bind", 1000, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::mt19937 random(7);
        SnapshotHistory history;
        std::vector<std::u16string> model{Document(300)};
        history.Reset(model[0]);
        for (int i = 1; i < 200; ++i) {
            model.push_back(Edited(model.back(), random));
            history.Push(model.back());
            const std::size_t dropped = history.DropOldestBeyond(row.maxSteps, row.maxBytes);
            model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(dropped));
        }
        ASSERT_EQ(history.Size(), row.kept);
        ASSERT_EQ(model.size(), row.kept);
        for (std::size_t i = 0; i < model.size(); ++i)
            EXPECT_TRUE(history.Holds(i, model[i])) << "step " << i;
    }

    // A budget of some steps: the history stays within it, with steps of whole texts between.
    SnapshotHistory history;
    const std::u16string big = Document(2000);
    std::vector<std::u16string> model{big};
    history.Reset(big);
    const std::size_t budget = 6 * big.size() * sizeof(char16_t);
    std::mt19937 random(3);
    for (int i = 0; i < 300; ++i) {
        model.push_back(i % 40 == 0 ? Document(2000 + i) : Edited(model.back(), random));
        history.Push(model.back());
        const std::size_t dropped = history.DropOldestBeyond(1000, budget);
        model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(dropped));
        ASSERT_LE(history.StoredCharacters() * sizeof(char16_t), budget) << "after step " << i;
    }
    EXPECT_GT(history.Size(), 1u);
    EXPECT_LT(history.Size(), 301u);
    for (std::size_t i = 0; i < model.size(); ++i)
        EXPECT_TRUE(history.Holds(i, model[i])) << "step " << i;
}

} // namespace
