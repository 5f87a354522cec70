// The reader of "k3x" scene files: the root, its value chunks and its lists.
// Each list is a u16 count and then its records; the count makes that many
// objects with their defaults, records fill them in order, and a record
// beyond the count shows the list's warning and is skipped.
#include "scene3d/S3DScene.h"

#include "core/ChunkFileReader.h"
#include "scene3d/S3DLight.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DShape.h"
#include "scene3d/S3DTriObject.h"
#include "scene3d/S3DWSModifier.h"

namespace {

// The ids of the chunks readRoot acts on. Any other id at the root is skipped, so unknown chunks
// do not stop a load.
enum : uint16_t {
    CHUNK_FRAMES = 50,
    CHUNK_TRIOBJECTS = 100,
    CHUNK_SHAPES = 102,
    CHUNK_LIGHTS = 110,
    CHUNK_CAMERAS = 120,
    CHUNK_MATERIALS = 130,
    CHUNK_WSMODIFIERS = 140,
    CHUNK_DUMMIES = 150,
    CHUNK_ZBUFFER = 500,
    CHUNK_VALUE501 = 501,
    CHUNK_NAME = 502,
};

// Reads the list's count, has make(count) create that many objects, then
// hands each record with `recordId` to fill(index, record) while fewer than
// count have been filled. Other ids are skipped.
template <class Make, class Fill>
void readList(ChunkFileReader& list, uint16_t recordId, const char* extraWarning, Make make, Fill fill)
{
    // The count is unsigned 16-bit, so a list holds at most 65535 records.
    const uint16_t count = list.readShort();
    // make runs even for a zero count, so an empty list chunk still replaces any list read before
    // it.
    make(count);
    // With a count of zero, any records in the chunk are not read and no warning is shown.
    if (count == 0)
        return;
    int filled = 0;
    ChunkFileReader record;
    while (list.getNextChunk(record)) {
        if (record.getId() != recordId)
            continue;
        // Extra records are still walked so that each one shows its own warning. If there are
        // fewer records than the count, the remaining objects keep their defaults.
        if (filled >= count) {
            S3DScene::warning(extraWarning);
            continue;
        }
        // Records fill the slots 0, 1, 2 and so on in file order. Chunks with other ids do not use
        // up a slot.
        fill(filled++, record);
    }
}

}  // namespace

void S3DScene::load(const StringC& path)
{
    {
        // The reader lives only inside this block, so the file is released before linking starts.
        ChunkFileReaderManager file(path);
        // A file that cannot be read has been reported by the reader.
        if (file.hasData()) {
            ChunkFileReader root(&file);
            // A wrong root id reads nothing. Because the counts stay at zero, the camera warning
            // below also fires.
            if (root.getId() != K3X_ROOT) {
                warning("not a k3x file");
            } else {
                // Chunks may come in any order. Linking waits until all of them have been read, so
                // a list can name elements that come later in the file.
                readRoot(root);
                // What was read plays; the damage is said once.
                file.reportDamage(WARNING_CAPTION);
            }
        }
    }
    // This runs even when the file could not be read, and the scene is linked all the same.
    if (m_nbCamera == 0)
        warning("no camera to render the scene !");
    link();
}

void S3DScene::readRoot(ChunkFileReader& root)
{
    ChunkFileReader chunk;
    // If a list chunk appears twice, the later one replaces the earlier one, because each make
    // deletes the old array first.
    while (root.getNextChunk(chunk)) {
        switch (chunk.getId()) {
        case CHUNK_FRAMES:
            m_nbFrames = chunk.readShort();
            break;
        case CHUNK_ZBUFFER:
            m_bZBuffer = chunk.readInt();
            break;
        case CHUNK_VALUE501:
            m_value501 = chunk.readInt();
            break;
        case CHUNK_NAME:
            chunk.readString(m_name);
            break;
        case CHUNK_DUMMIES:
            readDummies(chunk);
            break;
        case CHUNK_CAMERAS:
            readCameras(chunk);
            break;
        case CHUNK_SHAPES:
            readShapes(chunk);
            break;
        case CHUNK_TRIOBJECTS:
            readTriObjects(chunk);
            break;
        case CHUNK_LIGHTS:
            readLights(chunk);
            break;
        case CHUNK_MATERIALS:
            readMaterials(chunk);
            break;
        case CHUNK_WSMODIFIERS:
            readWSModifiers(chunk);
            break;
        default:
            break;
        }
    }
}

void S3DScene::readDummies(ChunkFileReader& list)
{
    readList(
        list, 151, "loading Dummy error",
        [this](uint16_t count) {
            delete[] m_pDummy;
            // A zero count leaves a null array with a count of 0, so getDummy returns null for
            // every index.
            m_pDummy = count ? new S3DDummy[count] : nullptr;
            m_nbDummy = count;
        },
        [this](int i, ChunkFileReader& record) { m_pDummy[i].load(record); });
}

void S3DScene::readCameras(ChunkFileReader& list)
{
    readList(
        list, 121, "loading camera error",
        [this](uint16_t count) {
            delete[] m_pCamera;
            m_pCamera = count ? new S3DCamera[count] : nullptr;
            m_nbCamera = count;
            // The current camera goes back to the first camera, so an index into a replaced list
            // does not carry over.
            m_currentCamera = 0;
        },
        [this](int i, ChunkFileReader& record) { m_pCamera[i].load(record); });
}

void S3DScene::readShapes(ChunkFileReader& list)
{
    readList(
        list, 103, "loading Shape error", [this](uint16_t count) { createShape(count); },
        [this](int i, ChunkFileReader& record) { readShapeRecord(i, record); });
}

void S3DScene::readShapeRecord(int index, ChunkFileReader& record)
{
    // The first byte of each record picks the shape's kind.
    const uint8_t kind = record.readByte();
    newShape(index, kind);
    // An unknown kind leaves the entry empty. getShape then returns null, so the rest of that
    // record is skipped.
    if (S3DShape* shape = getShape(index))
        shape->load(record);
}

void S3DScene::readTriObjects(ChunkFileReader& list)
{
    readList(
        list, 101, "loading TriObject error",
        [this](uint16_t count) {
            delete[] m_pTriObject;
            m_pTriObject = count ? new S3DTriObject[count] : nullptr;
            m_nbTriObject = count;
        },
        [this](int i, ChunkFileReader& record) { m_pTriObject[i].load(record); });
}

void S3DScene::readLights(ChunkFileReader& list)
{
    readList(
        list, 111, "loading Light error",
        [this](uint16_t count) {
            delete[] m_pLight;
            m_pLight = count ? new S3DLight[count] : nullptr;
            m_nbLight = count;
        },
        [this](int i, ChunkFileReader& record) { m_pLight[i].load(record); });
}

void S3DScene::readMaterials(ChunkFileReader& list)
{
    readList(
        list, 131, "loading material error",
        [this](uint16_t count) {
            delete[] m_pMaterial;
            m_pMaterial = count ? new S3DMaterial[count] : nullptr;
            m_nbMaterial = count;
        },
        [this](int i, ChunkFileReader& record) { m_pMaterial[i].load(record); });
}

void S3DScene::readWSModifiers(ChunkFileReader& list)
{
    readList(
        list, 141, "loading WSMModifier error",
        [this](uint16_t count) {
            delete[] m_pWSModifier;
            m_pWSModifier = count ? new S3DWSModifier[count] : nullptr;
            m_nbWSModifier = count;
        },
        [this](int i, ChunkFileReader& record) { m_pWSModifier[i].load(record); });
}
