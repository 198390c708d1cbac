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
