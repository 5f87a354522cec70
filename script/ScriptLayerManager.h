// The positions of one SCREEN_LAYER and the operations at each of them.
#pragma once

#include "script/ScriptLayerOperation.h"

#include <memory>
#include <vector>

class CImage32;

class ScriptLayerPosition {
public:
    void reserve(int count) { m_operations.reserve(static_cast<size_t>(count)); }
    void add(std::unique_ptr<ScriptLayerOperation> operation) { m_operations.push_back(std::move(operation)); }
    int getNbOperation() const { return static_cast<int>(m_operations.size()); }
    ScriptLayerOperation* getOperation(int i) const { return m_operations[static_cast<size_t>(i)].get(); }

    // Runs the first operation, in file order, whose span holds the time.
    void render(CImage32* destination, int time);

private:
    std::vector<std::unique_ptr<ScriptLayerOperation>> m_operations;
};

class ScriptLayerManager {
public:
    void setDestination(CImage32* image);
    CImage32* getDestination() const { return m_pDestination; }

    // Positions are numbered from 1; the highest one named gives their count.
    // Only the positions that some line names are kept, in ascending order, so
    // a script naming position 2000000000 costs one entry, not billions.
    void setNbPosition(int count) { m_nbPosition = count; }
    int getNbPosition() const { return m_nbPosition; }
    ScriptLayerPosition& position(int number);
    const ScriptLayerPosition* findPosition(int number) const;

    void render(int time);

private:
    int m_nbPosition = 0;
    std::vector<std::pair<int, ScriptLayerPosition>> m_positions;  // sorted by number
    CImage32* m_pDestination = nullptr;
};
