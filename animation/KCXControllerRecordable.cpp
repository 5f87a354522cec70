#include "animation/KCXControllerRecordable.h"

#include "animation/KCXControllerKeyFramer.h"
#include "animation/KCXControllerManager.h"
#include "animation/PointList.h"
#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/Messages.h"
#include "core/Paths.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

const char* const RECORD_CAPTION = "KCXControllerRecordable: ";

// Whether the folder that will hold path is, once every link is followed,
// folder itself or a folder under it. The name was checked as text; a link
// inside the show (a folder pointing at the home folder) is caught here.
// The file itself is replaced by a rename, never opened through a link.
bool liesInside(const std::string& folder, const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return false;
    char* root = realpath(folder.c_str(), nullptr);
    char* parent = realpath(slash == 0 ? "/" : path.substr(0, slash).c_str(), nullptr);
    bool inside = false;
    if (root && parent) {
        const std::string r(root);
        const std::string p(parent);
        inside = p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 &&
                            (r.back() == '/' || p[r.size()] == '/'));
    }
    std::free(root);
    std::free(parent);
    return inside;
}

}  // namespace

KCXControllerRecordable::~KCXControllerRecordable()
{
    if (m_recording)
        writeRecord();
    freeRecord();
}

void KCXControllerRecordable::freeRecord()
{
    delete[] m_pSample;
    m_pSample = nullptr;
    m_nbSample = 0;
}

void KCXControllerRecordable::saveRecord(ChunkFileWriterManager* pManager)
{
    ChunkFileWriter settings(pManager);
    settings.beginChunk(1000);
    {
        ChunkFileWriter chunk(pManager);
        chunk.beginChunk(1101);
        chunk.writeByte(m_recording);
        chunk.endChunk();
        chunk.beginChunk(1102);
        chunk.writeString(m_recordFileName);
        chunk.endChunk();
        chunk.beginChunk(1103);
        chunk.writeInt(m_recordStep);
        chunk.endChunk();
        chunk.beginChunk(1104);
        chunk.writeInt(m_recordStart);
        chunk.endChunk();
        chunk.beginChunk(1105);
        chunk.writeInt(m_recordEnd);
        chunk.endChunk();
        chunk.beginChunk(1106);
        chunk.writeFloat(m_recordScale);
        chunk.endChunk();
    }
    settings.endChunk();
}

void KCXControllerRecordable::loadRecord(ChunkFileReader& chunk)
{
    if (!Paths::currentDirectory(m_recordFolder))
        m_recordFolder.clear();
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case 1101:
            m_recording = child.readByte();
            break;
        case 1102:
            child.readString(m_recordFileName);
            break;
        case 1103:
            m_recordStep = child.readInt();
            break;
        case 1104:
            m_recordStart = child.readInt();
            break;
        case 1105:
            m_recordEnd = child.readInt();
            break;
        case 1106:
            m_recordScale = child.readFloat();
            break;
        default:
            break;
        }
    }
}

void KCXControllerRecordable::prepareRecord()
{
    if (m_recording)
        allocRecord();
}

void KCXControllerRecordable::allocRecord()
{
    freeRecord();
    // A step of 0 would divide by zero and a negative one only makes sense of
    // settings that record nothing; the span is taken in 64 bits so that no
    // pair of settings overflows.
    if (m_recordStep < 1)
        return;
    const int64_t n = (int64_t(m_recordEnd) - int64_t(m_recordStart)) / m_recordStep;
    if (n <= 0 || n > MAX_RECORD_SAMPLES)
        return;
    m_pSample = new (std::nothrow) float[static_cast<size_t>(n)];
    if (!m_pSample)
        return;
    m_nbSample = static_cast<int32_t>(n);
    for (int32_t i = 0; i < m_nbSample; ++i)
        m_pSample[i] = RECORD_UNSET;
}

int KCXControllerRecordable::getRecordIndex(float t) const
{
    if (!m_pSample || m_nbSample < 1 || m_recordStep < 1 || std::isnan(t))
        return -1;
    // Truncated toward zero; compared as a double, which holds every int32
    // exactly, so that no time is converted out of range.
    const double i = std::trunc(static_cast<double>(t));
    if (i < m_recordStart || i > m_recordEnd)
        return -1;
    int64_t k = (static_cast<int64_t>(i) - m_recordStart) / m_recordStep;
    if (k < 0)
        k = 0;
    if (k > m_nbSample - 1)
        k = m_nbSample - 1;
    return static_cast<int>(k);
}

void KCXControllerRecordable::record(float t, float v)
{
    if (!m_pSample || m_nbSample < 1)
        return;
    const int index = getRecordIndex(t);
    if (index != -1)
        m_pSample[index] = v * m_recordScale;
}

void KCXControllerRecordable::fillGaps()
{
    // An unset sample takes its earlier neighbour once one holds a value;
    // before the first recorded sample they all take that sample's value.
    int first = 0;
    while (first < m_nbSample && m_pSample[first] == RECORD_UNSET)
        ++first;
    if (first == m_nbSample)
        return;
    for (int i = 0; i < first; ++i)
        m_pSample[i] = m_pSample[first];
    for (int i = first + 1; i < m_nbSample; ++i) {
        if (m_pSample[i] == RECORD_UNSET)
            m_pSample[i] = m_pSample[i - 1];
    }
}

std::string KCXControllerRecordable::recordPath(const std::string& folder, const char* name)
{
    if (!name || !*name || std::strcmp(name, "NULL") == 0 || folder.empty())
        return std::string();
    // Written by the show's data, so it may only name a file in the show's
    // own folder: no root, no drive, no way up.
    if (name[0] == '/' || name[0] == '\\' || std::strchr(name, ':'))
        return std::string();
    std::vector<std::string> parts(1);
    for (const char* c = name; *c; ++c) {
        if (*c == '/' || *c == '\\')
            parts.emplace_back();
        else
            parts.back() += *c;
    }
    for (const std::string& part : parts) {
        if (part == "..")
            return std::string();
    }
    if (parts.back().empty() || parts.back() == ".")
        return std::string();
    // A recording is a controller file and nothing else: a name without the
    // "kcx" ending (the show's own "kscx" script, an image) is not written.
    const std::string& last = parts.back();
    if (last.size() < 3 || !Paths::equalNoCase(std::string_view(last).substr(last.size() - 3), "kcx"))
        return std::string();
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty() || parts[i] == ".")
            continue;
        path = Paths::resolveIn(path, parts[i]);
        if (i + 1 < parts.size())
            path += '/';
    }
    return path;
}

void KCXControllerRecordable::writeRecord()
{
    if (!m_pSample || m_nbSample == 0)
        return;
    std::string folder = m_recordFolder;
    if (folder.empty() && !Paths::currentDirectory(folder))
        folder.clear();
    const char* name = m_recordFileName.getName();
    // No name ("NULL" is the default) asks for no file.
    if (!name || !*name || std::strcmp(name, "NULL") == 0)
        return;
    const std::string path = recordPath(folder, name);
    if (path.empty() || !liesInside(folder, path)) {
        showWarning(RECORD_CAPTION, std::string("can't record to: ") + (name ? name : ""));
        return;
    }

    fillGaps();

    KCXControllerManager* pManager = new KCXControllerManager;
    pManager->createController(TYPE_KEY_FRAMER);
    auto* pKeyFramer = static_cast<KCXControllerKeyFramer*>(pManager->getController());
    {
        PointList beats;
        beats.addPoint(static_cast<float>(m_recordStart), 0.1f, 0, 0, 0);
        pKeyFramer->createBeatPosition(&beats);
    }
    {
        PointList keys;
        keys.reserve(m_nbSample);
        for (int32_t i = 0; i < m_nbSample; ++i)
            keys.addPoint(static_cast<float>(int64_t(i) * m_recordStep), m_pSample[i], 0, 0, 0);
        pKeyFramer->setInterpolationModel(&keys, 1);
    }
    pKeyFramer->setAccumulate(false);
    const bool written = pManager->save(path.c_str());
    delete pManager;

    // The writer has said why a file could not be written.
    if (written)
        showInformation("StringC:", std::string("recording: ") + m_recordFileName.getName());
}
