#include "ui/snapshot_history.h"

#include <algorithm>

SnapshotHistory::Step SnapshotHistory::Difference(const std::u16string& before, const std::u16string& after)
{
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t keep = 0;
    while (keep < shorter && before[keep] == after[keep])
        ++keep;
    std::size_t keepEnd = 0;
    while (keepEnd < shorter - keep && before[before.size() - 1 - keepEnd] == after[after.size() - 1 - keepEnd])
        ++keepEnd;
    Step step;
    step.whole = false;
    step.keep = keep;
    step.keepEnd = keepEnd;
    step.chars = after.substr(keep, after.size() - keep - keepEnd);
    return step;
}

std::size_t SnapshotHistory::StepsSinceWhole(std::size_t index) const
{
    std::size_t count = 0;
    while (!steps[index].whole) {
        --index;
        ++count;
    }
    return count;
}

std::u16string SnapshotHistory::At(std::size_t index) const
{
    if (index + 1 == steps.size())
        return newest;
    std::size_t first = index;
    while (!steps[first].whole)
        --first;
    std::u16string text = steps[first].chars;
    for (std::size_t i = first + 1; i <= index; ++i) {
        const Step& step = steps[i];
        text.replace(step.keep, text.size() - step.keep - step.keepEnd, step.chars);
    }
    return text;
}

bool SnapshotHistory::Holds(std::size_t index, const std::u16string& text) const
{
    return index + 1 == steps.size() ? newest == text : At(index) == text;
}

void SnapshotHistory::Reset(std::u16string text)
{
    steps.assign(1, Step{true, 0, 0, text});
    newest = std::move(text);
}

void SnapshotHistory::Push(const std::u16string& text)
{
    if (steps.empty()) {
        Reset(text);
        return;
    }
    if (StepsSinceWhole(steps.size() - 1) + 1 >= kWholeEvery)
        steps.push_back(Step{true, 0, 0, text});
    else
        steps.push_back(Difference(newest, text));
    newest = text;
}

void SnapshotHistory::ReplaceNewest(const std::u16string& text)
{
    if (steps.size() <= 1) {
        Reset(text);
        return;
    }
    Step& last = steps.back();
    if (last.whole)
        last.chars = text;
    else
        last = Difference(At(steps.size() - 2), text);
    newest = text;
}

void SnapshotHistory::Truncate(std::size_t count)
{
    if (count >= steps.size())
        return;
    if (count == 0) {
        steps.clear();
        newest.clear();
        return;
    }
    newest = At(count - 1);
    steps.resize(count);
}

void SnapshotHistory::DropOldest()
{
    if (steps.size() <= 1) {
        Truncate(0);
        return;
    }
    // The step after the oldest becomes the oldest, so it must stand on its own.
    if (!steps[1].whole)
        steps[1] = Step{true, 0, 0, At(1)};
    steps.pop_front();
}

std::size_t SnapshotHistory::StoredCharacters() const
{
    std::size_t count = newest.capacity();
    for (const Step& step : steps)
        count += step.chars.capacity();
    return count;
}

std::size_t SnapshotHistory::DropOldestBeyond(std::size_t maxSteps, std::size_t maxBytes)
{
    std::size_t dropped = 0;
    std::size_t bytes = StoredCharacters() * sizeof(char16_t);
    while (steps.size() > 1 && (steps.size() > maxSteps || bytes > maxBytes)) {
        // The step that becomes the oldest is stored whole: count what it takes then.
        bytes -= steps.front().chars.capacity() * sizeof(char16_t);
        const std::size_t next = steps[1].chars.capacity();
        DropOldest();
        bytes += (steps.front().chars.capacity() - next) * sizeof(char16_t);
        ++dropped;
    }
    return dropped;
}
