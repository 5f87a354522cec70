// The quicksort the scene's sorted lists and the particle segments use:
// descending keys, equal keys in whatever order the partitions leave them.
// Shows were authored against this exact partition scheme, so ties between
// equal keys land where they always did.
#pragma once

// Sorts entries [lo, hi] by descending key(entry). The smaller side of each
// partition is recursed into and the larger one looped over: the partitions
// are the same as the plain form's, so the result is too, but the stack
// stays shallow whatever the keys. NaN keys compare false both ways and only
// stop the scans; they never make an index leave the range.
template <class Entry, class Key>
void sortDescending(Entry* entries, int lo, int hi, Key key)
{
    while (lo < hi) {
        const float pivot = key(entries[lo + (hi - lo) / 2]);
        int i = lo;
        int j = hi;
        while (i <= j) {
            while (key(entries[i]) > pivot)
                ++i;
            while (key(entries[j]) < pivot)
                --j;
            if (j < i)
                break;
            Entry swapped = entries[i];
            entries[i] = entries[j];
            entries[j] = swapped;
            ++i;
            --j;
        }
        if (hi - i < j - lo) {
            if (i < hi)
                sortDescending(entries, i, hi, key);
            hi = j;
        } else {
            if (lo < j)
                sortDescending(entries, lo, j, key);
            lo = i;
        }
    }
}
