// The undo history's snapshots of a document's text, kept compact: most steps change a line
// or two of a text of several kilobytes, so a step is stored as what differs from the step
// before it (the common beginning and end are shared), with a whole text every few steps so
// that any step is rebuilt from a handful of differences.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

class SnapshotHistory {
public:
    std::size_t Size() const { return steps.size(); }
    // The text of step index (0 is the oldest); index < Size().
    std::u16string At(std::size_t index) const;
    bool Holds(std::size_t index, const std::u16string& text) const;

    // Forgets every step; the history then holds text alone.
    void Reset(std::u16string text);
    // Adds a newest step.
    void Push(const std::u16string& text);
    // Puts text in place of the newest step (a history never empty).
    void ReplaceNewest(const std::u16string& text);
    // Keeps the oldest count steps.
    void Truncate(std::size_t count);
    // Forgets the oldest step.
    void DropOldest();

    // The characters the history holds room for: its memory use.
    std::size_t StoredCharacters() const;
    // Forgets the oldest steps while more than maxSteps are kept or their texts take more than
    // maxBytes, keeping the newest step whatever its size; answers how many went.
    std::size_t DropOldestBeyond(std::size_t maxSteps, std::size_t maxBytes);

private:
    // A step is its whole text (whole) or the text of the step before it with the characters
    // between the first keep and the last keepEnd replaced by chars.
    struct Step {
        bool whole = true;
        std::size_t keep = 0;
        std::size_t keepEnd = 0;
        std::u16string chars;
    };
    static Step Difference(const std::u16string& before, const std::u16string& after);
    // Steps since the last whole one, beyond which the next step is stored whole.
    static constexpr std::size_t kWholeEvery = 32;
    std::size_t StepsSinceWhole(std::size_t index) const;

    // A deque, since dropping the oldest must not move the others: moving a string into
    // another hands it the other's buffer, and the small differences would come to hold the
    // buffers of whole texts.
    std::deque<Step> steps;
    std::u16string newest; // the newest step's text, which every push compares with
};
