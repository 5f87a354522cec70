// The common base of the live controllers (input, sound level): they can keep
// the values they produce at fixed steps of time and, when destroyed, write
// them as a key-framer controller file that replays the performance.
#pragma once

#include "animation/KCXController.h"

#include <string>

class KCXControllerRecordable : public KCXController {
public:
    // A sample that holds no value yet.
    static constexpr float RECORD_UNSET = -5555555.0f;
    // The most samples a recording keeps: a whole show at one per millisecond
    // fits. Settings that ask for more record nothing.
    static constexpr int32_t MAX_RECORD_SAMPLES = 1 << 20;

    // Writes the recording first when recording is on.
    ~KCXControllerRecordable() override;

    // Chunk 1000 with the recording settings, and what loadRecord reads.
    void saveRecord(ChunkFileWriterManager* pManager);
    // The children of chunk 1000; missing settings keep their values. The
    // record file is taken relative to the current directory of this moment,
    // which is the script's folder while controllers load.
    void loadRecord(ChunkFileReader& chunk);

    // Allocates the samples when recording is on; called once the
    // controller has its source.
    void prepareRecord();
    // (end - start) / step samples, all unset; none for a count below 1, a
    // step below 1 or a count above MAX_RECORD_SAMPLES.
    void allocRecord();
    // The sample that time t (ms, truncated) falls in, or -1 outside start
    // to end or without samples.
    int getRecordIndex(float t) const;
    // sample(index of t) := v * scale; later values of one index win.
    void record(float t, float v);
    // Fills the gaps and writes a key framer to the record file: one beat at
    // start, a linear track of (i * step, sample i). Nothing without samples
    // or when the file is "NULL" or would lie outside the script's folder.
    void writeRecord();

    bool isRecording() const { return m_recording != 0; }
    // Off, the recording is dropped when the controller goes.
    void setRecording(bool on) { m_recording = on ? 1 : 0; }
    const StringC& getRecordFileName() const { return m_recordFileName; }
    int32_t getRecordStep() const { return m_recordStep; }
    int32_t getRecordStart() const { return m_recordStart; }
    int32_t getRecordEnd() const { return m_recordEnd; }
    float getRecordScale() const { return m_recordScale; }
    int32_t getNbSample() const { return m_nbSample; }
    // Sample i; RECORD_UNSET out of range.
    float getSample(int i) const { return m_pSample && i >= 0 && i < m_nbSample ? m_pSample[i] : RECORD_UNSET; }

    // Where the record file is written: the name as authored, checked to lie
    // inside folder (relative, no ".." part) and to end in "kcx", with the
    // folder's own letter case looked up. Empty when it may not be written.
    // Links are not looked at here; writeRecord checks where they lead.
    static std::string recordPath(const std::string& folder, const char* name);

protected:
    explicit KCXControllerRecordable(int32_t type) : KCXController(type) {}

    uint8_t m_recording = 0;
    StringC m_recordFileName{"NULL"};
    int32_t m_recordStep = 10;
    int32_t m_recordStart = 0;
    int32_t m_recordEnd = 10000;
    float m_recordScale = 1.0f;
    int32_t m_nbSample = 0;
    float* m_pSample = nullptr;

private:
    void freeRecord();
    void fillGaps();

    // The folder the record file name is relative to; empty until loaded.
    std::string m_recordFolder;
};
